#pragma once
// Folivue's two small modal dialogs: the access password of a book whose header
// is stored under one (dialog 102, three tries), and the choice of a volume
// (dialog 103), which opens the volume chosen.
#include "framework/KBuffer.h"
#include "framework/KDialog.h"

#include <cstdint>
#include <string>

// The text of a dialog control in the ANSI code page (a password among them:
// the caller wipes what it no longer needs).
std::string ControlTextAnsi(HWND control);

// Runs with DoModal(IDD_BOOK_PASSWORD): 1 when the typed password deciphered the
// header (then in the output buffer), 2 on Cancel or after the third wrong try.
// The limit of three tries belongs to this dialog only: the header blob itself
// can be tried under any number of keys by whoever holds the program file.
class PasswordDialog : public KDialog {
public:
    static constexpr int kMaxWrongTries = 3;
    PasswordDialog(const std::uint8_t* blob, std::uint32_t blobSize, KBuffer& header)
        : m_blob(blob), m_blobSize(blobSize), m_header(header) {}
    int WrongTries() const { return m_wrongTries; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    const std::uint8_t* m_blob;
    std::uint32_t m_blobSize;
    KBuffer& m_header;
    int m_wrongTries = 0;
};

// Runs with DoModal(IDD_BOOK_VOLUME): lists the listed volumes of the header
// and opens the one chosen; 1 when a volume is open, 2 on Cancel.
class BookVolumeDialog : public KDialog {
public:
    explicit BookVolumeDialog(const KBuffer& header) : m_header(header) {}

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    const KBuffer& m_header;
};
