#pragma once
// Dialog 1003: one line of input for a new data file, a new or renamed volume
// or a person's generation. The operation of the mode runs on OK, on a
// connection of its own for the file operations; the dialog ends with IDOK
// only when it succeeded and leaves its results in the fields.
#include "framework/KDialog.h"
#include "framework/KString.h"

class InputDialog : public KDialog {
public:
    enum Mode : int { NewVolume = 0, NewDataFile = 1, NewGeneration = 2, ChangeGeneration = 3, RenameVolume = 4 };

    explicit InputDialog(const wchar_t* dataFilePath = nullptr) : dataFilePath(dataFilePath) {}

    int Run(Mode mode);

    KString dataFilePath;  // modes 0 and 4: the file the volume lives in
    KString result;        // the name (mode 4: preset to the volume's current name)
    int bookid = 0;        // result of mode 0, input of mode 4
    int generation = 0;    // input of mode 3, result of modes 2 and 3
    KString newFilePath;   // result of mode 1

    // True when the typed name is a single file name: no folder separator,
    // drive, "..", character a file name cannot hold, trailing dot or blank,
    // or device name (NUL, CON, COM1 ... with any extension).
    static bool IsPlainFileName(const wchar_t* name);

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void SetMode(Mode mode);
    void Warn(const wchar_t* text);
    bool CreateDataFile(const KString& typed);
    bool CreateVolume(const KString& typed);
    bool RenameTo(const KString& typed);

    Mode m_mode = NewDataFile;
};
