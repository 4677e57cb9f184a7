#include "textengine/detail/TextConvert.h"

std::wstring SimplifiedText(const std::wstring& text)
{
    return text;
}
