#include "textengine/ParseErrors.h"

namespace {

struct ErrorText {
    int code;
    const wchar_t* text;
};

// One row per code, in code order; codes without a row have no message.
const ErrorText kErrorTexts[] = {
#include "textengine/detail/ParseErrorTexts.inc"
};

}  // namespace

const wchar_t* ParseErrorText(int code) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return nullptr;
}
