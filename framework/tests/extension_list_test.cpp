// The framework keeps its own copy of the conversion extensions (it reaches
// the core only through the C interface); it must match the importer's list.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/ostrel_framework.h"
#include "importer/importer.h"

namespace {

TEST(SupportedFormats, ConversionExtensionsAreTheImportersList) {
  std::set<std::string> importer;
  for (const folivex::ExtensionFormat& x : folivex::supported_extensions()) importer.emplace(x.extension);
  EXPECT_EQ(ostrel::SupportedFormats::conversionExtensions(), importer);
}

}  // namespace
