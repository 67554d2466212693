// The report page's style sheet: one <style> of the page, for the screen from 1024 pixels wide
// and for print on A4.
#pragma once

namespace tik {

// Every rule the page needs; the print rules start each class on a new page and never cut a
// chart or a table row.
extern const char kReportStyle[];

} // namespace tik
