#pragma once
// The entry dialogs' photos (entry/EntryPhotos.h) decoded, shown and encoded
// by the image class. A program with photo slots installs the maker once at
// start.
#include "entry/EntryPhotos.h"

std::unique_ptr<PhotoImage> MakeDibPhotoImage();
// SetPhotoImageMaker(MakeDibPhotoImage).
void InstallDibPhotoImages();
