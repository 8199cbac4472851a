#pragma once

// A locale whose decimal point is a comma, as a user in Germany has it, set for the whole
// process while it lives: the entries must read the same under it as under the C locale.
// scripts/install-deps generates it.
#include <clocale>
#include <string>

namespace velmarq::testing {

inline constexpr const char* kCommaDecimalLocale = "de_DE.UTF-8";

class CommaDecimalLocale {
  public:
    CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        set_ = std::setlocale(LC_ALL, kCommaDecimalLocale) != nullptr;
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // Whether the locale is in force and its decimal point is a comma; the reason when not.
    std::string Missing() const {
        if (!set_) {
            return std::string("the locale ") + kCommaDecimalLocale +
                   " is not installed: scripts/install-deps generates it";
        }
        const std::lconv* numeric = std::localeconv();
        if (std::string(numeric->decimal_point) != ",")
            return std::string(kCommaDecimalLocale) + " has no comma for its decimal point";
        return "";
    }

  private:
    std::string previous_;
    bool set_ = false;
};

}  // namespace velmarq::testing
