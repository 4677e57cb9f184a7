/*
 * Keeps two photo buffers of the caller apart from the user's changes until OK. Opening fills the
 * slots from the buffers, the button handlers act on the slots alone, and OnOK writes the results
 * back through the pointers in m_out, which must stay valid while the dialog runs.
 */
#include "entry/EntryPhotoDialog.h"

#include "entry/EntryResources.h"
#include "framework/KSystem.h"

K_BEGIN_MESSAGE_MAP(EntryPhotoDialog, KDialog)
    K_ON_BN_CLICKED(IDC_ENTRY_PHOTO1_SET, OnUpload1)
    K_ON_BN_CLICKED(IDC_ENTRY_PHOTO2_SET, OnUpload2)
    K_ON_BN_CLICKED(IDC_ENTRY_PHOTO1_DELETE, OnDelete1)
    K_ON_BN_CLICKED(IDC_ENTRY_PHOTO2_DELETE, OnDelete2)
    K_ON_BN_CLICKED(IDC_PHOTO1_KEEP_PLACE, OnKeep1)
    K_ON_BN_CLICKED(IDC_PHOTO2_KEEP_PLACE, OnKeep2)
K_END_MESSAGE_MAP()

EntryPhotoDialog::EntryPhotoDialog(KBuffer* photo1, KBuffer* photo2)
    : m_out{photo1, photo2},
      m_slots({IDC_PHOTO1_PICTURE, IDC_ENTRY_PHOTO1_SET, IDC_ENTRY_PHOTO1_DELETE, IDC_PHOTO1_KEEP_PLACE},
              {IDC_PHOTO2_PICTURE, IDC_ENTRY_PHOTO2_SET, IDC_ENTRY_PHOTO2_DELETE, IDC_PHOTO2_KEEP_PLACE}) {}

int EntryPhotoDialog::Run() { return DoModal(IDD_ENTRY_PHOTOS); }

bool EntryPhotoDialog::OnInitDialog(LPARAM initParam) {
    m_slots.Show(Hwnd(), *m_out[0], *m_out[1]);
    return KDialog::OnInitDialog(initParam);
}

void EntryPhotoDialog::OnOK() {
    // If slot 1 fails after slot 0 was encoded, slot 0's result is dropped with these locals.
    KBuffer photos[2];
    for (int slot = 0; slot < 2; ++slot)
        if (!m_slots.Store(slot, photos[slot])) {  // nothing is changed unless both are ready
            AppMessageBox(kPhotoNotAPictureMessage, MB_OK | MB_ICONEXCLAMATION);
            // Leaving without EndDialog keeps the dialog open for another picture.
            return;
        }
    *m_out[0] = photos[0];
    *m_out[1] = photos[1];
    EndDialog(IDOK);
}
