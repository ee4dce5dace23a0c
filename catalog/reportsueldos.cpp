// The salary report: every employee in file order, two lines a record, under the report title
// and the column headings.
#include "catalog/catalog.h"
#include "common/report.h"
#include "data/dictionary.h"
#include "reports/reports.h"

namespace tq {

namespace {

// Letter portrait, 8-point text: the headed columns on the first line of a detail, the wages,
// department and position under them.
ReportDef salaryLayout(CString<60>& nombre) {
  // The band coordinates below are fixed numbers, and widths add up to the 7500 that the title and
  // both rules span. EMP fields and nombre are bound by reference, so a detail prints what they
  // hold when it is printed.
  ReportDef def;
  def.page = PageSetup::letter();
  def.font = ReportFont{FontFamily::Sans, 8};
  ReportFont head{FontFamily::Sans, 8, true};
  // The headings repeat the x positions and widths of the first detail line: "Nombre Corto" starts
  // at 900 and is 1500 wide, as is its field. Moving a column means changing both bands.
  def.header = rpt::band(620)
                   .add(rpt::text("Reporte de Sueldos", {0, 0, 7500, 300}).size(14).bold().centered())
                   .add(rpt::text("Empleado", {0, 400, 800, 150}).setFont(head).right())
                   .add(rpt::text("Nombre Corto", {900, 400, 1500, 150}).setFont(head))
                   .add(rpt::text("Nombre Completo del Empleado", {2500, 400, 3900, 150}).setFont(head))
                   .add(rpt::text("Fec Alta", {6500, 400, 1000, 150}).setFont(head))
                   .add(rpt::hline(0, 570, 7500).width(15));
  // Two rows of height 150 start at 30 and 190, so the first ends at 180 and the second at 340,
  // above the rule at 365 and inside the band's 380. A B at the end of a picture leaves a zero
  // date or wage blank.
  def.details.push_back(rpt::band(380, "DETAIL")
                            .add(rpt::field("@N9", {0, 30, 800, 150}).use(EMP.EMP).right().named("EMP:EMP"))
                            .add(rpt::field("@s20", {900, 30, 1500, 150}).use(EMP.NOMBRE_CORTO).named("EMP:NOMBRE_CORTO"))
                            .add(rpt::field("@s59", {2500, 30, 3900, 150}).use(nombre).named("LOC:NOMBRE"))
                            .add(rpt::field("@D6B", {6500, 30, 1000, 150}).use(EMP.FECALTA).named("EMP:FECALTA"))
                            .add(rpt::field("@N9.2B", {0, 190, 800, 150}).use(EMP.SUELDO_MENSUAL).right().named("EMP:SUELDO_MENSUAL"))
                            .add(rpt::field("@N9.2B", {900, 190, 800, 150}).use(EMP.SUELDO_DIARIO).right().named("EMP:SUELDO_DIARIO"))
                            .add(rpt::field("@N9.2B", {1800, 190, 800, 150}).use(EMP.SUELDO_PORHORA).right().named("EMP:SUELDO_PORHORA"))
                            .add(rpt::field("@N9.2B", {2700, 190, 800, 150}).use(EMP.SUELDO_QUINCENAL).right().named("EMP:SUELDO_QUINCENAL"))
                            .add(rpt::field("@s30", {3700, 190, 1700, 150}).use(EMP.DEPTO).named("EMP:DEPTO"))
                            .add(rpt::field("@s40", {5500, 190, 2000, 150}).use(EMP.PUESTO).named("EMP:PUESTO"))
                            .add(rpt::hline(0, 365, 7500).width(5)));
  def.footer = rpt::band(250).add(rpt::pageNumber("", {0, 50, 7500, 150}).right());
  return def;
}

}  // namespace

// LOC lives on this stack frame while the layout and beforeDetail both refer to it, so runReport
// has to finish before the procedure returns.
void REPORTEMPLEADOSSUELDOS() {
  struct {
    CString<60> NOMBRE;
  } LOC;
  ReportMember m;
  m.fileLabel = "EMPLEADO";
  m.file = &files::EMPLEADO;
  m.title = "Reporte de Sueldos";
  m.recordsPerCycle = 1000;
  m.layout = salaryLayout(LOC.NOMBRE);
  // The full name is put together anew before a detail because EMP keeps it in three fields.
  // Clipping drops their trailing blanks; an empty first surname leaves two blanks in the middle.
  m.beforeDetail = [&LOC] {
    LOC.NOMBRE = EMP.NOMBRES.clip() + " " + EMP.NOMAPELLIDOPATERNO.clip() + " " + EMP.NOMAPELLIDOMATERNO.clip();
  };
  // Opening and closing count on the same EMPLEADO_USED, so the two must stay paired.
  m.openFiles = [] { return countIntoFile(files::EMPLEADO, EMPLEADO_USED); };
  m.closeFiles = [] { countOutOfFile(files::EMPLEADO, EMPLEADO_USED); };
  runReport(m);
}

}  // namespace tq
