#pragma once

#include "lookandfeel/ClassicTheme.h"

namespace vexa
{
/** The Classic drawing without a theme document: fallback colours, default font and metrics. */
class ClassicBigTheme : public ClassicTheme
{
public:
    ClassicBigTheme() : ClassicTheme(Theme::ClassicBig) {}
};
} // namespace vexa
