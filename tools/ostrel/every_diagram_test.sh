#!/usr/bin/env bash
# End to end through the ostrel command: a document with one diagram of
# every kind previews with one image per diagram.
set -euo pipefail
# The bootstrap's fonts only, whatever else the machine has.
export FONTCONFIG_FILE="$(cd "$(dirname "$0")/../.." && pwd)/scripts/fonts/fonts.conf"
ostrel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config

built=(agentflow architecture block c4 class cynefin er eventmodeling flowchart gantt gitGraph info ishikawa journey kanban mindmap packet pie quadrantChart radar railroad requirement sankey sequence state swimlane timeline treemap treeView usecase venn wardley xychart)

source_of() {
  case $1 in
    agentflow) printf 'agentflow-beta\n  a --> b\n' ;;
    architecture) printf 'architecture-beta\nservice api(server)[API]\n' ;;
    block) printf 'block-beta\na["A"] --> b["B"]\n' ;;
    c4) printf 'C4Context\nPerson(user, "User")\n' ;;
    class) printf 'classDiagram\nclass Animal\n' ;;
    cynefin) printf 'cynefin-beta\ncomplex "probe"\n' ;;
    er) printf 'erDiagram\nCUSTOMER ||--o{ ORDER : places\n' ;;
    eventmodeling) printf 'eventmodeling\ntf 01 cmd Place\ntf 02 evt Placed\n' ;;
    flowchart) printf 'flowchart LR\na --> b\n' ;;
    gantt) printf 'gantt\ndateFormat YYYY-MM-DD\nsection A\nTask :a1, 2024-01-01, 3d\n' ;;
    gitGraph) printf 'gitGraph\ncommit\n' ;;
    info) printf 'info\n' ;;
    ishikawa) printf 'ishikawa\nProblem\n  Cause\n' ;;
    journey) printf 'journey\ntitle Day\nsection Morning\nWake up: 3: Me\n' ;;
    kanban) printf 'kanban\nTodo\n  task1[Write]\n' ;;
    mindmap) printf 'mindmap\nroot\n  child\n' ;;
    packet) printf 'packet\n0-15: "Source"\n' ;;
    pie) printf 'pie\n"A": 1\n"B": 2\n' ;;
    quadrantChart) printf 'quadrantChart\nA: [0.3, 0.6]\n' ;;
    radar) printf 'radar-beta\naxis a, b, c\ncurve c1{1, 2, 3}\n' ;;
    railroad) printf 'railroad-ebnf-beta\nrule = "a" ;\n' ;;
    requirement) printf 'requirementDiagram\nrequirement r {\nid: 1\n}\n' ;;
    sankey) printf 'sankey-beta\nA,B,5\n' ;;
    sequence) printf 'sequenceDiagram\nAlice->>Bob: Hi\n' ;;
    state) printf 'stateDiagram-v2\n[*] --> A\n' ;;
    swimlane) printf 'swimlane-beta LR\nsubgraph a [Team A]\nx --> y\nend\n' ;;
    timeline) printf 'timeline\n2024 : Start\n' ;;
    treeView) printf 'treeView-beta\nroot\n  child\n' ;;
    treemap) printf 'treemap\n"A": 1\n' ;;
    usecase) printf 'usecase-beta\nactor User\n' ;;
    venn) printf 'venn-beta\nset A\n' ;;
    wardley) printf 'wardley-beta\ncomponent A [0.5, 0.5]\n' ;;
    xychart) printf 'xychart-beta\nbar [1, 2, 3]\n' ;;
  esac
}

document() { # kinds...
  printf '# Every diagram\n\n'
  for k in "$@"; do printf '```mermaid\n'; source_of "$k"; printf '```\n\n'; done
}

images() { grep -o '<img' "$1" | wc -l; }

fails=0
document "${built[@]}" > "$work/all.md"
"$ostrel" preview "$work/all.md" -o "$work/all.html"
got=$(images "$work/all.html")
if [ "$got" -eq "${#built[@]}" ]; then
  echo "ok   ${#built[@]} diagrams, one image each"
else
  echo "FAIL ${#built[@]} diagrams gave $got images"
  fails=1
  # Name the kinds that did not become an image.
  for k in "${built[@]}"; do
    document "$k" > "$work/one.md"
    "$ostrel" preview "$work/one.md" -o "$work/one.html" || true
    [ "$(images "$work/one.html")" -eq 1 ] || echo "     $k"
  done
fi
exit $fails
