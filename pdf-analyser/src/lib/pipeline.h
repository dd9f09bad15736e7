#pragma once
#include <chrono>

#include "lib/services.h"
#include "xref_repair/repair.h"

namespace pagesift {

using Clock = std::chrono::steady_clock;

std::expected<PdfResult, PdfError> run_pipeline(LoadedDocument loaded, std::uint32_t page_count,
                                                PdfOptions options, Clock::time_point start,
                                                Services& services);

}  // namespace pagesift
