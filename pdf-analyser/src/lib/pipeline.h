#pragma once
#include <chrono>

#include "lib/services.h"
#include "xref_repair/repair.h"

namespace pagesift {

using Clock = std::chrono::steady_clock;

std::expected<PdfResult, PdfError> run_pipeline(LoadedDocument loaded, std::uint32_t page_count,
                                                PdfOptions options, Clock::time_point start,
                                                Services& services);

// Invisible text over a page-covering image is the page's recognised text:
// the pages' items, rectangles and lines are replaced by those of `layer`, an
// extraction of the same pages with invisible text kept.
void take_text_layers(Extraction& into, Extraction layer, const std::set<std::uint32_t>& pages);

// Of `candidates` (pages whose hidden text over an image was not taken for
// a layer beside their live text), the pages where that text is the layer
// all the same: it lies over the page's largest image, and the live text of
// `visible` (the extraction without hidden text) is only stamps, short runs
// beside the layer at the page's margin or the same on every page, however
// many. `layer` is the extraction of the candidates with hidden text kept.
std::set<std::uint32_t> layers_under_stamps(const std::vector<TextItem>& visible,
                                            const std::vector<TextItem>& layer,
                                            const std::set<std::uint32_t>& candidates);

// The invisible text of those pages gets font sizes that fit its line pitch,
// as typeset text has them.
void fit_text_layer_sizes(std::vector<TextItem>& items, const std::set<std::uint32_t>& pages);

}  // namespace pagesift
