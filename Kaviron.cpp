#include "Kaviron.h"

#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

// The 'mng ' type code (with its blank) that both input records carry.
static const uint32 kMNGFormat = 0x6D6E6720;

char translatorName[] = "Kaviron";
char translatorInfo[] = "libmng Version: " KAVIRON_LIBMNG_RELEASE;
int32 translatorVersion = 108;

translation_format inputFormats[] = {
	{ kMNGFormat, B_TRANSLATOR_BITMAP, 0.5f, 0.6f, "image/x-jng",
		"MNG File format" },
	{ kMNGFormat, B_TRANSLATOR_BITMAP, 0.5f, 0.6f, "video/x-mng",
		"MNG File format" },
	{ 0, 0, 0, 0, "", "" }
};

translation_format outputFormats[] = {
	{ B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.4f, 0.7f,
		"image/x-be-bitmap", "Be Bitmap Format" },
	{ 0, 0, 0, 0, "", "" }
};

// Built in this order when the image loads and destroyed in the reverse
// order when it unloads.
BLocker g_settings_lock("MNG settings lock");
TranslatorSettings g_settings = { false, false };
