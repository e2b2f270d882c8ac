// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "WebpWriter.h"

#include "FrameCheck.h"

#include "png/WriteAll.h"

#include <webp/mux.h>

#include <algorithm>

namespace {

const uint64 kLongest = 0xFFFFFF;
const uint64 kLatest = INT32_MAX;
// libwebp's lossless effort (0 to 9). Measured on moving shapes and on a
// photo-like picture with the encoder's every way of writing each frame
// tried (minimize_size): 4 is as small as cwebp's default of 6 or smaller,
// in a third to a half of the time; 9 is up to 30 times slower for 7%.
const int kLosslessLevel = 4;

// A picture of the encoder's, freed on every way out.
class Picture {
public:
							Picture() { WebPPictureInit(&fPicture); }
							~Picture() { WebPPictureFree(&fPicture); }

							Picture(const Picture&) = delete;
			Picture&		operator=(const Picture&) = delete;

			WebPPicture*	operator->() { return &fPicture; }
			WebPPicture*	Get() { return &fPicture; }

private:
			WebPPicture		fPicture;
};

bool Configure(const WebpSettings& settings, WebPConfig* config)
{
	if (settings.lossy) {
		if (!WebPConfigInit(config))
			return false;
		config->quality = settings.quality;
	} else if (!WebPConfigInit(config)
		|| !WebPConfigLosslessPreset(config, kLosslessLevel)) {
		return false;
	}
	config->lossless = !settings.lossy;
	config->exact = !settings.lossy;
	return WebPValidateConfig(config);
}

}	// namespace


void WebpWriter::EncoderDeleting::operator()(WebPAnimEncoder* encoder) const
{
	WebPAnimEncoderDelete(encoder);
}

WebpWriter::WebpWriter(BDataIO* destination, const WebpSettings& settings)
	:
	fDestination(destination),
	fWidth(0),
	fHeight(0),
	fRounder(1000),
	fTimestamp(0),
	fFrames(0),
	fWriteStatus(B_OK)
{
	if (!Configure(settings, &fConfig)) {
		_Fail("libwebp takes no quality of " + std::to_string(settings.quality)
			+ " (0 to 100)");
	}
}

WebpWriter::~WebpWriter()
{
}

bool WebpWriter::Begin(int32 width, int32 height, uint32 plays)
{
	if (!fError.empty())
		return false;
	if (width < 1 || height < 1 || width > WEBP_MAX_DIMENSION
		|| height > WEBP_MAX_DIMENSION) {
		return _Fail("WebP holds 1 to 16383 pixels a side, not "
			+ std::to_string(width) + " x " + std::to_string(height));
	}
	WebPAnimEncoderOptions options;
	if (!WebPAnimEncoderOptionsInit(&options))
		return _Fail("libwebp is not the release it was built with");
	options.anim_params.loop_count = (int)std::min<uint32>(plays, 0xFFFF);
	// Transparent, which is what viewers clear to whatever it says.
	options.anim_params.bgcolor = 0;
	options.allow_mixed = 0;
	// Each frame written the smallest of every way the encoder knows (which
	// leaves out key frames): a quarter less on drawn animations, a few per
	// cent on photographs, for up to twice the time.
	options.minimize_size = 1;
	fEncoder.reset(WebPAnimEncoderNew(width, height, &options));
	if (fEncoder == NULL)
		return _Fail("out of memory");
	fWidth = width;
	fHeight = height;
	return true;
}

bool WebpWriter::Add(const AnimationFrame& frame)
{
	if (!fError.empty())
		return false;
	std::string problem = FrameProblem(frame, fWidth, fHeight, fFrames + 1);
	if (!problem.empty())
		return _Fail(problem);
	uint64 units = fRounder.Next(frame.duration);
	if (units > kLatest - fTimestamp)
		return _Fail("the animation lasts longer than WebP's 2^31 ms");

	Picture picture;
	picture->use_argb = 1;
	picture->width = fWidth;
	picture->height = fHeight;
	if (!WebPPictureImportBGRA(picture.Get(), frame.canvas.pixels,
			(int)frame.canvas.rowBytes)) {
		return _Fail("out of memory");
	}
	// Given again after each longest stretch, the picture is a frame that
	// changes nothing.
	do {
		if (!WebPAnimEncoderAdd(fEncoder.get(), picture.Get(),
				(int)fTimestamp, &fConfig)) {
			return _EncoderFailed();
		}
		uint64 stretch = std::min(units, kLongest);
		fTimestamp += stretch;
		units -= stretch;
	} while (units > 0);
	fFrames++;
	return true;
}

bool WebpWriter::Finish()
{
	if (!fError.empty())
		return false;
	if (fFrames == 0)
		return _Fail("no frames");
	WebPData data;
	WebPDataInit(&data);
	if (!WebPAnimEncoderAdd(fEncoder.get(), NULL, (int)fTimestamp, NULL)
		|| !WebPAnimEncoderAssemble(fEncoder.get(), &data)) {
		return _EncoderFailed();
	}
	fWriteStatus = WriteAll(fDestination, data.bytes, data.size);
	WebPDataClear(&data);
	return fWriteStatus == B_OK || _Fail("");
}

// A failed write is told by its status; anything else by its words.
bool WebpWriter::_Fail(const std::string& error)
{
	fError = fWriteStatus != B_OK ? "write failed"
		: "cannot encode the frames: " + error;
	return false;
}

bool WebpWriter::_EncoderFailed()
{
	const char* error = WebPAnimEncoderGetError(fEncoder.get());
	return _Fail(error != NULL && *error != '\0' ? error : "libwebp failed");
}
