#!/usr/bin/python3
# Writes vazoes_barragem.xls, the Excel 97-2003 fixture of the dam-flow import
# test: a header and 24 monthly flows of dam 3 (January 2008 to December
# 2009, flow k * 1.25 in row k + 1). Run once with Debian's python3-xlwt
# (apt-get install python3-xlwt); the file is committed, so the tests need
# neither.
import datetime, os
import xlwt

wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('Vazões')
data = xlwt.easyxf(num_format_str='dd/mm/yyyy')
for c, t in enumerate(['Barragem', 'Data', 'Vazão (m³/s)']):
    s.write(0, c, t)
for k in range(1, 25):
    s.write(k, 0, 3)
    s.write(k, 1, datetime.date(2008 + (k - 1) // 12, (k - 1) % 12 + 1, 1), data)
    s.write(k, 2, k * 1.25)
wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'vazoes_barragem.xls'))
