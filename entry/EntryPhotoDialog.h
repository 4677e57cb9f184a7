#pragma once
// Dialog 195 "设置谱文相片": the one or two photos that go with the genealogy
// text being entered, kept in two buffers of the caller until the form stores
// the entry. OK rewrites the buffers (an unchanged photo keeps its bytes);
// Cancel leaves them as they were.
#include "entry/EntryPhotos.h"
#include "framework/KDialog.h"

class EntryPhotoDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    EntryPhotoDialog(KBuffer* photo1, KBuffer* photo2);
    int Run();

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    PhotoSlots& Slots() { return m_slots; }

private:
    void OnUpload1() { m_slots.Upload(0); }
    void OnUpload2() { m_slots.Upload(1); }
    void OnDelete1() { m_slots.Remove(0); }
    void OnDelete2() { m_slots.Remove(1); }
    void OnKeep1() { m_slots.KeepPlace(0); }
    void OnKeep2() { m_slots.KeepPlace(1); }

    KBuffer* m_out[2];
    PhotoSlots m_slots;
};
