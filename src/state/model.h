// The whole model state of the program, created once and passed by reference.
#pragma once

#include "files/event_log_file.h"
#include "state/column.h"
#include "state/column_budget.h"
#include "state/column_snapshot.h"
#include "state/event_sink.h"
#include "state/field_store.h"
#include "state/flags.h"
#include "state/host.h"
#include "state/settings.h"
#include "state/thermo_database.h"
#include "state/workspace.h"

namespace zelvane {

struct Model {
  explicit Model(Host& host)
      : log(std::filesystem::path{}), sink(host, flags), ws(db, settings.thermo, program, flags, sink) {
    sink.SetLogWriter(log.Writer());
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  ProgramValues program;
  ThermoDatabase db;
  Settings settings;
  ErrorFlags flags;
  ColumnState col;
  NodeAssemblage nodes;
  InitProfile init;
  // The upper column as it was when a pile-top step (settling, drip, mixing)
  // began, put back when the step fails; kept to reuse its storage.
  ColumnSnapshot pileTopSnapshot;
  RunVariables run;
  // What the steps moved across the ends of the column since the run's last
  // Clear (at the start of every pass), for the budget of the column.
  ColumnBudget budget;
  FieldStore fields;  // the dialogs' fields: texts, check boxes, option buttons
  // The program's one event log "ZVlog.txt", attached to the sink: closed
  // until a run (or the event-log window) opens it. Its folder is set with
  // the program folder (log.SetFolder).
  EventLogFile log;
  EventSink sink;
  Workspace ws;  // the program's one thermodynamic workspace

  Host& host() { return sink.host(); }
};

}  // namespace zelvane
