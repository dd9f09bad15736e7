#pragma once
// The predefined CMaps compiled into the program, in the binary CMap form,
// sorted by file name ("<name>.bcmap", plus "LICENSE").
#include <string_view>
#include <vector>

namespace pagesift::tounicode {

struct BuiltinFile {
  std::string_view name;
  std::string_view data;
};

const std::vector<BuiltinFile>& builtin_cmap_files();

}  // namespace pagesift::tounicode
