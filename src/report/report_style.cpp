// The report page's style sheet, on screen and in print.
#include "report/report_style.h"

namespace tik {

// Every rule the page needs; the print rules start each class on a new page and never cut a
// chart or a table row.
const char kReportStyle[] = R"css(
:root{color-scheme:light}
*{box-sizing:border-box}
body{margin:0;background:#eef2f6;color:#1b2430;
font:15px/1.45 "Liberation Sans",Arial,Helvetica,sans-serif}
header.bas{background:#1f4e79;color:#fff;padding:14px 24px}
header.bas h1{margin:0 0 2px;font-size:26px}
header.bas p{margin:0}
nav{margin-top:6px}
nav a{color:#fff;margin-right:18px;font-weight:bold}
main{max-width:1120px;margin:0 auto;padding:8px 20px 32px}
section.blok{background:#fff;border:1px solid #ccd5df;border-radius:6px;
padding:6px 20px 16px;margin:16px 0}
h2{font-size:22px;color:#1f4e79;margin:10px 0;border-bottom:2px solid #1f4e79;padding-bottom:2px}
h3{font-size:19px;margin:16px 0 6px;color:#1f4e79}
h4{font-size:16px;margin:12px 0 4px}
p.bos{color:#555;font-style:italic}
p.not{margin:4px 0 8px}
dl.ozet{display:grid;grid-template-columns:max-content minmax(0,1fr);gap:2px 16px;
margin:6px 0 10px}
dl.ozet dt{font-weight:bold}
dl.ozet dd{margin:0}
ul.bilgisayarlar{columns:4 200px;margin:4px 0;padding-left:20px}
ul.bilgisayarlar li{break-inside:avoid}
table{border-collapse:collapse;width:100%;max-width:100%;margin:4px 0 8px}
table.gorevler,table.siralama{max-width:760px}
table.ogrenciler{table-layout:fixed}
table.ogrenciler th:nth-child(1){width:auto}
table.ogrenciler th:nth-child(2){width:70px}
table.ogrenciler th:nth-child(3),table.ogrenciler th:nth-child(4){width:90px}
table.ogrenciler th:nth-child(5){width:190px}
table.ogrenciler th:nth-child(6){width:200px}
table.ogrenciler td{overflow-wrap:anywhere}
th,td{border-bottom:1px solid #dde3ea;padding:3px 8px;text-align:left;vertical-align:middle}
th{background:#e4ecf4;font-size:13px}
.sayi{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
th.sayi{white-space:normal}
bdi.metin{overflow-wrap:anywhere}
td>bdi.metin{display:inline-block;max-width:16em}
.dokunmatik{color:#004080;font-size:12px}
.renkyardimi{color:#5a3e00;font-size:12px}
tbody tr:nth-child(even){background:#f6f8fa}
.yanlis{display:block;color:#b00020;font-size:12px}
.iyi{color:#17693a}
.kotu{color:#b00020}
.sinifsiz{font-style:italic}
figure{margin:6px 0 4px}
figcaption{font-size:13px;color:#333;max-width:760px}
svg{display:block}
svg.kutular{width:100%;max-width:760px;height:auto}
svg.gelisim{width:180px;height:40px}
.kutu{fill:#8ecae6;stroke:#1f4e79}
.kutu.en{fill:#f4a261;stroke:#9c4a0e}
.biyik{stroke:#1f4e79;stroke-width:2}
.ortanca{stroke:#0b1a2a;stroke-width:4}
.izgara{stroke:#d4dbe3}
.eksen{font-size:12px;fill:#333}
.gorev{font-size:14px;fill:#1b2430}
.cizgi{fill:none;stroke:#1f4e79;stroke-width:2}
.son{fill:#1f4e79}
.renk{display:inline-block;width:12px;height:12px;border:1px solid #1f4e79;vertical-align:-1px}
.renk.mavi{background:#8ecae6}
.renk.turuncu{background:#f4a261;border-color:#9c4a0e}
@page{size:A4;margin:12mm}
@media print{
body{background:#fff;font-size:12px}
header.bas{background:none;color:#000;padding:0 0 6px}
nav{display:none}
main{max-width:none;padding:0}
section.blok{border:none;padding:0;margin:0 0 10px}
#siniflar,#ogrenciler,section.sinif,section.ogrenci-sinif{break-before:page}
section.sinif:first-of-type,section.ogrenci-sinif:first-of-type{break-before:auto}
figure,tr,dl.ozet,h3,h4{break-inside:avoid}
h2,h3,h4{break-after:avoid}
thead{display:table-header-group}
th{background:#eee}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
)css";

} // namespace tik
