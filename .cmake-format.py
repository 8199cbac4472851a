# Style of the CMake files, read by cmake-format and cmake-lint (Debian's cmake-format package);
# scripts/lint runs cmake-lint on every CMakeLists.txt and *.cmake file.
with section("format"):
    # The same page as the C++ (.clang-format).
    line_width = 100
    tab_size = 4

with section("lint"):
    # Variables that other folders read are UPPER_CASE (VELMARQ_EDITIONS); a folder's own are
    # lower_case (app_id).
    private_var_pattern = "_?[a-z][0-9a-z_]*"
