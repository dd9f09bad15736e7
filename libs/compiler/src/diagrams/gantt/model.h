/*
 * Holds the plain data of one gantt chart. Parsing appends tasks in source order and notes each
 * id's position in the task vector, so reordering or removing tasks breaks the index. A task's
 * time fields are still empty after parsing; its start and end are then only text.
 */
#pragma once
// The gantt chart model: filled by the grammar, scheduled and drawn by the
// renderer.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "diagrams/gantt/dates/calendar.h"

namespace orvane::diagrams::gantt {

struct GanttTask {
  std::optional<TimeValue> end_time;
  std::optional<TimeValue> render_end_time;
  std::optional<TimeValue> start_time;
  std::vector<std::string> classes;
  std::string id;
  std::string raw_data;
  std::string end_spec;
  // Empty when the task line gives only an end or duration.
  std::optional<std::string> start_spec;
  std::string section;
  std::string text;
  std::optional<std::string> prev_task_id;
  // Stays -1 for vert tasks, which take no number from order_counter.
  std::int32_t order = -1;
  bool active = false, crit = false, done = false;
  bool manual_end = false;
  bool milestone = false;
  bool processed = false;
  bool vert = false;
};

struct GanttLink {
  std::string task_id;
  std::string url;
};

struct GanttChart {
  std::string axis_format;
  std::string date_format;
  std::string display_mode;
  std::vector<std::string> excludes;
  std::vector<std::string> includes;
  std::vector<GanttLink> links;
  std::vector<std::string> sections;
  std::vector<GanttTask> tasks;
  std::string today_marker;
  std::string weekend = "saturday";
  std::string current_section;
  std::optional<std::string> acc_description;
  std::optional<std::string> acc_title;
  std::optional<std::string> tick_interval;
  std::optional<std::string> title;
  std::optional<std::string> weekday;
  std::optional<std::string> last_task_id;
  // Task id to position in tasks; a repeated id points to the last task that used it.
  std::map<std::string, std::size_t> task_index;
  std::set<std::string> excluded_names;
  std::set<std::string> included_names;
  TimeValue reference_time = 0;
  double work_counter = 0;
  std::uint32_t order_counter = 0;
  std::uint32_t auto_id_counter = 0;
  bool inclusive_end_dates = false;
  bool top_axis = false;
  bool date_lookup = false;
  std::array<bool, 7> excluded_weekdays{};  // Sunday first
};

}  // namespace orvane::diagrams::gantt
