#pragma once

// The module's embedded resources: each a byte array with its size in bytes. Text resources are
// UTF-8 and followed by one extra 0 byte that the size does not count.
namespace VexaBinary
{
extern const char* const Classic_json;
extern const int Classic_jsonSize;
extern const char* const Night_json;
extern const int Night_jsonSize;

extern const char* const NunitoSemiBold_ttf;
extern const int NunitoSemiBold_ttfSize;
extern const char* const VendSansSemiBold_ttf;
extern const int VendSansSemiBold_ttfSize;

extern const char* const check_svg;
extern const int check_svgSize;
extern const char* const angledown_svg;
extern const int angledown_svgSize;
extern const char* const angleup_svg;
extern const int angleup_svgSize;
extern const char* const angleleft_svg;
extern const int angleleft_svgSize;
extern const char* const angleright_svg;
extern const int angleright_svgSize;
extern const char* const tablelist_svg;
extern const int tablelist_svgSize;
extern const char* const save_svg;
extern const int save_svgSize;
extern const char* const question_svg;
extern const int question_svgSize;
extern const char* const cog_svg;
extern const int cog_svgSize;
extern const char* const poweroff_svg;
extern const int poweroff_svgSize;
extern const char* const link_svg;
extern const int link_svgSize;
extern const char* const folder_svg;
extern const int folder_svgSize;
} // namespace VexaBinary
