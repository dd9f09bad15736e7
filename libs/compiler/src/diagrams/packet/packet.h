/*
 * Declares the model that parse_packet builds and render_packet draws, with compile_packet joining
 * the two by way of render_packet_fitted.
 */
#pragma once
// The packet (bit-field) diagram kind: grammar, row placement and renderer.
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/config_value.h"

namespace orvane::diagrams::packet {

struct PacketBlock {
  std::string label;
  // Equals end - start + 1 for a field that fits in one row. Each part of a field split across
  // rows holds end - start instead, and reflow in render.cpp recognises parts by that difference.
  double bit_count = 0;
  double end = 0;
  // Both start and end are inclusive and count from the first bit of the packet, not of the row.
  double start = 0;
};

struct PacketDiagram {
  std::vector<std::vector<PacketBlock>> rows;
  double bits_per_row = 32;
  std::optional<std::string> title;
  std::optional<std::string> acc_title;
  std::optional<std::string> acc_descr;
};

// Rows past this limit are dropped without an error.
inline constexpr std::size_t kMaxRows = 10000;

CompileResult compile_packet(const CompileContext& ctx, const DiagramOptions& options,
                             const text::UrlPolicy&);

std::expected<PacketDiagram, CompileError> parse_packet(std::string_view source,
                                                        const util::ConfigValue& config,
                                                        const std::optional<std::string>& front_title);

DiagramOutput render_packet(const PacketDiagram& diagram, const util::ConfigValue& config,
                            const DiagramOptions& options, bool compact);
DiagramOutput render_packet_fitted(const PacketDiagram& diagram, const util::ConfigValue& config,
                                   const DiagramOptions& options);

}  // namespace orvane::diagrams::packet
