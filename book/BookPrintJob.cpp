/*
 * Carries the printer settings between the config table and the caller's buffer as one opaque
 * blob: loading copies it out, saving replaces it whole.
 */
#include "book/BookPrintJob.h"

#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KStatement.h"

bool BookPrintJob::LoadPrinterSettings(KBuffer& record) {
    // Freed first, so a failed load leaves no earlier settings in the caller's buffer.
    record.Free();
    KRecordset row(&m_db);
    if (!row.Open(L"SELECT 打印机设置 FROM [config] LIMIT 0,1") || row.IsEOF()) return false;
    int count = 0;
    const void* blob = row.GetBlob(0, count);
    if (!blob || count <= 0) return false;
    if (!record.Set(blob, count)) {
        record.Free();
        return false;
    }
    return true;
}

void BookPrintJob::SavePrinterSettings(const void* record, int size) {
    KStatement stmt(m_db.Prepare(L"UPDATE [config] SET 打印机设置=?"));
    if (stmt && KDatabase::BindBlob(stmt.Get(), 1, record, size)) (void)KDatabase::StepAndFinalize(stmt.Release());
}
