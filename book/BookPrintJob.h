#pragma once
// BookPrintJob: the print document the book previews and prints through. The
// book keeps its page settings in the genealogy (the blob column 打印机设置 of
// the config row) rather than where other documents keep theirs, so that the
// paper of a genealogy travels with its file.
#include "printing/KPrintDocument.h"

class KDatabase;

class BookPrintJob : public KPrintDocument {
public:
    explicit BookPrintJob(KDatabase& db) : m_db(db) {}

    // The stored record; false (and the defaults apply) when there is no
    // config row or no blob.
    bool LoadPrinterSettings(KBuffer& record) override;
    // Writes the record; a failed write leaves the stored one as it was.
    void SavePrinterSettings(const void* record, int size) override;

private:
    KDatabase& m_db;
};
