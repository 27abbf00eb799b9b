#!/usr/bin/python3
"""Regenerates the spreadsheet fixtures of tests/data/sheets/ with real spreadsheet writers.

Writers: openpyxl (XLSX), Perl Spreadsheet::WriteExcel (XLS) and LibreOffice headless through
its UNO bridge (recalculated XLSX/XLS, password-protected files, a non-workbook OLE file).
Run it by hand after changing a fixture; the build never runs it:

    sudo apt-get install python3-openpyxl python3-uno libspreadsheet-writeexcel-perl libreoffice-calc-nogui
    /usr/bin/python3 scripts/make-sheet-fixtures.py
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "sheets")


def need(cmd, package):
    if shutil.which(cmd) is None:
        sys.exit(f"missing {cmd}: apt-get install {package}")


try:
    import openpyxl
    from openpyxl.styles import Alignment
    from openpyxl.utils.datetime import CALENDAR_MAC_1904
except ImportError:
    sys.exit("missing openpyxl: apt-get install python3-openpyxl")
need("soffice", "libreoffice-calc-nogui")
need("perl", "perl")
if subprocess.run(["perl", "-MSpreadsheet::WriteExcel", "-e", "1"]).returncode != 0:
    sys.exit("missing Spreadsheet::WriteExcel: apt-get install libspreadsheet-writeexcel-perl")


def statement_source(path):
    """The statement workbook: a summary sheet first, the statement (active) second."""
    wb = openpyxl.Workbook()
    summary = wb.active
    summary.title = "Summary"
    summary["A1"] = "This sheet is not the active one"
    ws = wb.create_sheet("Statement")
    ws.append(["Date", "Description", "Amount", "Share", "Paid", "Check", None, "End"])
    ws.append([datetime.date(2024, 1, 5), "Coffee, large", -1234.5, 0.125, True, "=C2*2", None, "x"])
    ws.append([datetime.date(2024, 2, 29), 'She said "hi"', 1234567.891, 0.5, False, "=1/0"])
    ws.append([])  # an empty row inside the used range
    ws.append([datetime.datetime(2024, 12, 31, 13, 45), "multi\nline", 0, None, None, "=NA()"])
    ws.append(["Merged title"])
    ws.merge_cells("A6:C6")
    ws.append([datetime.date(2023, 7, 4), "Long date", 1234.5, 12, "text", 42])
    ws.append([45000.25, "General number", 1234567.891, 0.000123, 1 / 3, 123456789012])
    fmt = {"A": None, "C": "#,##0.00;(#,##0.00)", "D": "0.00%"}
    for row in ws.iter_rows(min_row=2, max_row=3):
        row[2].number_format = fmt["C"]
        row[3].number_format = fmt["D"]
    ws["A2"].number_format = "mm-dd-yy"  # built-in 14, the short date
    ws["A3"].number_format = "dd.mm.yyyy"
    ws["A5"].number_format = "yyyy-mm-dd hh:mm"
    ws["C5"].number_format = '#,##0.00;(#,##0.00);"-"'
    ws["F2"].number_format = "#,##0.00;(#,##0.00)"
    ws["B5"].alignment = Alignment(wrap_text=True)
    ws["A7"].number_format = "d mmmm yyyy"
    ws["C7"].number_format = '[$EUR-407] #,##0.00'
    ws["D7"].number_format = '0" items"'
    ws["A8"].number_format = "General"
    ws.row_dimensions[3].hidden = True
    ws.column_dimensions["D"].hidden = True
    ws["J20"].number_format = "0.00"  # formatted but empty: not part of the used range
    wb.active = 1
    wb.save(path)


def date1904_source(path):
    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Mac"
    ws.append(["Date", "Amount"])
    ws.append([datetime.date(2024, 3, 1), 10.5])
    ws.append([datetime.date(1904, 1, 2), -3])
    ws["A2"].number_format = "yyyy-mm-dd"
    ws["A3"].number_format = "yyyy-mm-dd"
    wb.save(path)


def openpyxl_direct(path):
    """openpyxl's own output (inline structure as openpyxl writes it, formula without a cached value)."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Only"
    ws["B2"] = "Zürich € 東京"
    ws["C2"] = 3.5
    ws["C2"].number_format = "# ?/?"
    ws["D3"] = "=1+1"  # no cached result: shows empty
    ws["A4"] = -0.5
    ws["A4"].number_format = "0.0;[Red]-0.0"
    ws["A5"] = datetime.date(2024, 1, 5)
    ws["A5"].number_format = "mm-dd-yy"  # openpyxl stores this as built-in format 14
    wb.save(path)


WRITEEXCEL = r'''
use strict; use warnings; use utf8;
use Spreadsheet::WriteExcel;
my ($path, $mac) = @ARGV;
my $wb = Spreadsheet::WriteExcel->new($path) or die;
$wb->set_1904() if $mac;
my $hidden = $wb->add_worksheet('Hidden');
$hidden->write(0, 0, 'hidden sheet');
my $ws = $wb->add_worksheet('Data');
my $other = $wb->add_worksheet('Other');
$other->write(0, 0, 'other');
$hidden->hide();
$ws->activate();
my $date = $wb->add_format(num_format => 'dd/mm/yyyy');
my $short = $wb->add_format(num_format => 14);
my $money = $wb->add_format(num_format => '#,##0.00_);(#,##0.00)');
my $pct = $wb->add_format(num_format => '0.0%');
$ws->write_row(0, 0, ['Date', 'Payee', 'Amount', 'Pct', 'Formula']);
$ws->write_date_time(1, 0, '2024-03-15T', $date);
$ws->write(1, 1, 'Müller; "GmbH"');
$ws->write(1, 2, -9876.543, $money);
$ws->write(1, 3, 0.256, $pct);
$ws->write_formula(1, 4, '=C2*2', $money, -19753.09);
$ws->write_date_time(2, 0, '2024-12-01T', $short);
$ws->write(2, 1, 'Zürich € 東京');
$ws->write(2, 2, 1500, $money);
$ws->write(2, 3, 7);
$ws->write(3, 6, 'far');
$ws->merge_range(4, 0, 4, 2, 'Merged', $wb->add_format());
$ws->write(5, 0, 'x' x 9000);
$ws->write(6, 1, '=1/0', undef);
'''


OLE_ENCRYPTED = r'''
my $path = shift;
sub u16 { my $s = shift; $s =~ s/(.)/$1\0/g; return $s; }
my $info = OLE::Storage_Lite::PPS::File->new(u16('EncryptionInfo'), "\x04\x00\x04\x00\x40\x00\x00\x00" . ("\0" x 120));
my $pkg = OLE::Storage_Lite::PPS::File->new(u16('EncryptedPackage'), pack('V', 5000) . "\0\0\0\0" . ("\xA5" x 5000));
my $root = OLE::Storage_Lite::PPS::Root->new(undef, undef, [$info, $pkg]);
$root->save($path) or die "cannot write $path";
'''


def writeexcel(path, mac):
    with tempfile.NamedTemporaryFile("w", suffix=".pl", delete=False, encoding="utf-8") as f:
        f.write(WRITEEXCEL)
        script = f.name
    subprocess.run(["perl", script, path, "1" if mac else ""], check=True)
    os.unlink(script)


class Office:
    """LibreOffice headless, driven through UNO (recalculates formulas when saving)."""

    def __init__(self):
        import uno  # noqa: F401  (python3-uno)
        self.profile = tempfile.mkdtemp()
        self.proc = subprocess.Popen([
            "soffice", "--headless", "--invisible", "--norestore", "--nologo",
            f"-env:UserInstallation=file://{self.profile}",
            "--accept=socket,host=127.0.0.1,port=2765;urp;StarOffice.ComponentContext"])
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(60):
            try:
                ctx = resolver.resolve("uno:socket,host=127.0.0.1,port=2765;urp;StarOffice.ComponentContext")
                break
            except Exception:
                time.sleep(1)
        else:
            raise SystemExit("LibreOffice did not start")
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

    @staticmethod
    def props(**kw):
        from com.sun.star.beans import PropertyValue
        out = []
        for k, v in kw.items():
            p = PropertyValue()
            p.Name, p.Value = k, v
            out.append(p)
        return tuple(out)

    def convert(self, src, dst, filt):
        import uno
        doc = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(src)), "_blank", 0,
                                                self.props(Hidden=True))
        doc.calculateAll()
        kw = {"FilterName": filt, "Overwrite": True}
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(dst)), self.props(**kw))
        doc.close(True)

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        self.proc.wait(timeout=30)
        shutil.rmtree(self.profile, ignore_errors=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    tmp = tempfile.mkdtemp()
    out = lambda name: os.path.join(OUT, name)  # noqa: E731
    src = os.path.join(tmp, "statement_src.xlsx")
    statement_source(src)
    mac = os.path.join(tmp, "mac_src.xlsx")
    date1904_source(mac)
    shutil.copy(mac, out("date1904.xlsx"))
    openpyxl_direct(out("openpyxl_direct.xlsx"))
    writeexcel(out("writeexcel.xls"), False)
    writeexcel(out("writeexcel_1904.xls"), True)

    office = Office()
    try:
        office.convert(src, out("statement.xlsx"), "Calc MS Excel 2007 XML")
        office.convert(src, out("statement.xls"), "MS Excel 97")
        office.convert(mac, out("date1904.xls"), "MS Excel 97")
    finally:
        office.close()

    # The container of a password-protected XLSX: a compound file with EncryptionInfo and
    # EncryptedPackage streams and no workbook stream (LibreOffice 7.4 ignores a password
    # given through UNO for the Excel filters, so the container is written with the OLE
    # writer that Spreadsheet::WriteExcel itself uses).
    subprocess.run(["perl", "-MOLE::Storage_Lite", "-e", OLE_ENCRYPTED, out("encrypted_package.xlsx")], check=True)

    # Not workbooks: CSV text named .xls, and truncated copies of real workbooks.
    with open(out("csv_named.xls"), "w", newline="") as f:
        f.write("Date,Payee,Amount\r\n2024-01-05,Shop,-12.50\r\n")
    for name in ("statement.xls", "statement.xlsx"):
        with open(out(name), "rb") as f:
            data = f.read()
        base, ext = os.path.splitext(name)
        with open(out(f"truncated{ext}"), "wb") as f:
            f.write(data[: len(data) * 2 // 3])
    shutil.rmtree(tmp, ignore_errors=True)
    for name in sorted(n for n in os.listdir(OUT) if os.path.isfile(out(n))):
        print(f"{os.path.getsize(out(name)):8d}  {name}")


if __name__ == "__main__":
    main()
