#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The words with which a program tells its user that a file could not be written.
namespace velmarq {

// "The report "Output.txt" could not be written in the folder /home/ann: Permission denied."
// for `what` "report". The names are the user's and shown whole, escaped (ShownText); the folder
// is named as the system knew it, also when it has been deleted.
std::string DescribeWriteFailure(std::string_view what, const std::filesystem::path& file,
                                 const std::string& reason);

// Said instead of "the old file is unchanged" when the write failed while the file was being
// overwritten in place (FileWriteError::oldContentsKept() false).
std::string TornFileNotice(std::string_view what);

}  // namespace velmarq
