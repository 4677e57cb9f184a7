#pragma once
// A genealogy of its own on the application database for the volume tests:
// BOOKID as a new genealogy has it (卷一 of type 1 and of type 2), more
// volumes added with their names bound; the family-tree work mode.
#include "lineage/tests/GenealogyFixture.h"

class VolumeTest : public GenealogyFixture {
protected:
    void SetUp() override {
        GenealogyFixture::SetUp();
        Open(false);
    }

    void Open(bool withOldLineages) {
        NewGenealogyRows rows;
        rows.withOldLineages = withOldLineages;
        rows.workMode = 1;
        OpenNewGenealogy(rows);
    }
};
