# A three-page sheet printed with a header and a footer that carries the
# page and the page count ("Prepared by Finance - Page 1 of 3"). openpyxl
# writes the workbook and LibreOffice Calc prints it:
#   /usr/bin/python3 make_print_footer.py
#   soffice --headless --convert-to pdf print_footer.xlsx
#   mv print_footer.pdf print_footer_calc.pdf; rm print_footer.xlsx
import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Ledger"
ws.append(["Date", "Account", "Description", "Amount"])
accounts = ["Travel", "Office", "Payroll", "Rent", "Utilities", "Training"]
for i in range(1, 121):
    ws.append([f"2024-{1 + i % 12:02d}-{1 + i % 28:02d}", accounts[i % len(accounts)],
               f"Entry {i} for the quarterly ledger", round(17.5 * i + (i % 7) * 3.25, 2)])
ws.column_dimensions["A"].width = 12
ws.column_dimensions["B"].width = 12
ws.column_dimensions["C"].width = 36
ws.column_dimensions["D"].width = 12
ws.oddHeader.center.text = "Quarterly Ledger 2024"
ws.oddFooter.center.text = "Prepared by Finance - Page &P of &N"
wb.save("print_footer.xlsx")
