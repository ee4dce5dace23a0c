// What steps 4 to 8 and the closing pass share beyond the part-1 helpers of stepcommon.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/core/types.h"
#include "runtime/files/indexed.h"

namespace tq {

// Counts this step into a data file's use counter and opens the file for everybody (creating it
// when missing) when nobody had it open. False, with the error set and the counter back, when the
// file cannot be opened.
bool countIn(files::File& f, std::atomic<LONG>& used);
// Counts out; the last one out closes the file.
void countOut(files::File& f, std::atomic<LONG>& used);

// "Empleado = 17 Fecha = 03/01/2024": who and which day a log line is about.
std::string empleadoFecha(std::int64_t emp, Date fecha);

// The next record of a pass over `f` (file order, or the key order SET before the pass) into the
// buffer: 0, 33 at the end, or the read error (the pass shows the record-retrieval warning).
int nextRecord(files::File& f);

// (PROCESO, "Termina", " ") and a blank line.
void terminaProceso();

}  // namespace tq
