// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef TRANSLATOR_IMAGE_H
#define TRANSLATOR_IMAGE_H

// A translator add-on loaded the way the Translation Kit loads one: by
// path, its protocol names looked up by name, its tables checked.

#include <DataIO.h>
#include <Message.h>
#include <Rect.h>
#include <TranslatorAddOn.h>
#include <image.h>

#include <string>
#include <vector>

// The protocol's functions as the kit calls them, through pointers.
typedef decltype(&Identify) translator_identify_func;
typedef decltype(&Translate) translator_translate_func;
typedef decltype(&MakeConfig) translator_make_config_func;
typedef decltype(&GetConfigMessage) translator_get_config_message_func;

class TranslatorImage {
public:
	// Which of the optional functions a command needs.
	enum {
		kNeedsIdentify = 1 << 0,
		kNeedsTranslate = 1 << 1,
		kNeedsConfig = 1 << 2
	};

							TranslatorImage();
							~TranslatorImage();

	// Loads and checks the add-on. On failure the image is unloaded again
	// and Error() says what is missing or malformed.
			bool			Load(const char* path, uint32 needs);
			void			Unload();
			const std::string& Error() const { return fError; }

			const char*		Name() const { return fName; }
			const char*		Info() const { return fInfo; }
			int32			Version() const { return *fVersion; }
			const std::vector<translation_format>& InputFormats() const
								{ return fInputFormats; }
			const std::vector<translation_format>& OutputFormats() const
								{ return fOutputFormats; }

			translator_identify_func Identify() const { return fIdentify; }
			translator_translate_func Translate() const { return fTranslate; }
			translator_make_config_func MakeConfig() const
								{ return fMakeConfig; }
			translator_get_config_message_func GetConfigMessage() const
								{ return fGetConfigMessage; }

private:
							TranslatorImage(const TranslatorImage&) = delete;
			TranslatorImage& operator=(const TranslatorImage&) = delete;

			bool			_Fail(const std::string& error);
			bool			_CheckText(const char* name, const void* symbol,
								size_t size, const char** text);
			bool			_CheckTable(const char* name, const void* symbol,
								size_t size,
								std::vector<translation_format>* records);

			image_id		fImage;
			std::string		fError;
			const char*		fName;
			const char*		fInfo;
			const int32*	fVersion;
			std::vector<translation_format> fInputFormats;
			std::vector<translation_format> fOutputFormats;
			translator_identify_func fIdentify;
			translator_translate_func fTranslate;
			translator_make_config_func fMakeConfig;
			translator_get_config_message_func fGetConfigMessage;
};

// A four-character code as 'abcd', or as hexadecimal when not printable.
std::string FourCC(uint32 code);

#endif
