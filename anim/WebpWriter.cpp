// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "WebpWriter.h"

#include "FrameCheck.h"

#include "png/WriteAll.h"

#include <algorithm>
#include <cstring>

namespace {

const uint64 kLongest = 0xFFFFFF;
const uint64 kLatest = INT32_MAX;
// What RIFF's size field may say, as libwebp's readers take it.
const uint64 kLargestRiff = UINT32_MAX - 10;
// libwebp's lossless effort (0 to 9). Measured on moving shapes and on a
// photo-like picture: 4 is as small as cwebp's default of 6 or smaller, in
// a third to a half of the time; 9 is up to 30 times slower for 7%.
const int kLosslessLevel = 4;

// RIFF, its size and WEBP; VP8X with its flags and the canvas; ANIM with
// the background and the loop count.
const size_t kHeaderSize = 12 + 18 + 14;
const size_t kFrameHeaderSize = 8 + 16;
const uint8 kAnimationFlag = 0x02;
const uint8 kAlphaFlag = 0x10;
const uint8 kNoBlending = 0x02;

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

int WriteToVector(const uint8_t* data, size_t size, const WebPPicture* picture)
{
	std::vector<uint8>* out = static_cast<std::vector<uint8>*>(
		picture->custom_ptr);
	out->insert(out->end(), data, data + size);
	return 1;
}

void PutLittle(uint8* at, uint64 value, int bytes)
{
	for (int i = 0; i < bytes; i++)
		at[i] = (uint8)(value >> (8 * i));
}

void PutChunkHeader(uint8* at, const char* name, uint32 size)
{
	memcpy(at, name, 4);
	PutLittle(at + 4, size, 4);
}

// The chunks of an encoder's still file that make a frame's picture (ALPH
// and VP8, or VP8L): what follows RIFF's header and any VP8X.
size_t PictureStart(const std::vector<uint8>& file)
{
	if (file.size() >= 12 + 18 && memcmp(file.data() + 12, "VP8X", 4) == 0)
		return 12 + 18;
	return 12;
}

// The first and last columns where two rows of pixels differ.
bool RowDiffers(const uint32* row, const uint32* before, uint32 width,
	uint32* first, uint32* last)
{
	if (memcmp(row, before, width * 4) == 0)
		return false;
	uint32 left = 0;
	while (row[left] == before[left])
		left++;
	uint32 right = width - 1;
	while (row[right] == before[right])
		right--;
	*first = left;
	*last = right;
	return true;
}

}	// namespace


WebpWriter::WebpWriter(BDataIO* destination, const WebpSettings& settings)
	:
	fDestination(destination),
	fOutput(&fMemory),
	fStart(0),
	fWidth(0),
	fHeight(0),
	fPlays(0),
	fHeaderWritten(false),
	fAlpha(false),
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
	BPositionIO* positioned = dynamic_cast<BPositionIO*>(fDestination);
	off_t start = positioned != NULL ? positioned->Position() : -1;
	if (start >= 0) {
		fOutput = positioned;
		fStart = start;
	}
	fWidth = width;
	fHeight = height;
	fPlays = std::min<uint32>(plays, 0xFFFF);
	fCanvas.assign((size_t)width * height * 4, 0);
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

	const BitmapStream& canvas = frame.canvas;
	uint32 width = (uint32)fWidth;
	uint32 left = width;
	uint32 right = 0;
	uint32 top = (uint32)fHeight;
	uint32 bottom = 0;
	for (uint32 y = 0; y < (uint32)fHeight; y++) {
		const uint32* row = reinterpret_cast<const uint32*>(canvas.pixels
			+ (size_t)y * canvas.rowBytes);
		const uint32* before = reinterpret_cast<const uint32*>(
			fCanvas.data() + (size_t)y * width * 4);
		uint32 first, last;
		if (fFrames > 0 && !RowDiffers(row, before, width, &first, &last))
			continue;
		if (fFrames == 0) {
			first = 0;
			last = width - 1;
		}
		left = std::min(left, first);
		right = std::max(right, last + 1);
		top = std::min(top, y);
		bottom = y + 1;
	}

	if (bottom == 0) {
		fPending.duration += units;
	} else {
		if (fFrames > 0 && !_WritePending())
			return false;
		// WebP places a frame at even offsets only.
		left &= ~1u;
		top &= ~1u;
		uint32 partWidth = right - left;
		uint32 partHeight = bottom - top;
		const uint8* pixels = canvas.pixels + (size_t)top * canvas.rowBytes
			+ (size_t)left * 4;
		size_t rowBytes = canvas.rowBytes;

		// Where every pixel that changes is opaque, blending it over the
		// frame before shows it exactly, and the unchanged ones can be
		// transparent, which the lossless coder often packs tighter; not
		// tried where few are unchanged (noise shifted a pixel), which
		// would only double the time.
		bool blend = fFrames > 0 && fConfig.lossless;
		uint64 unchanged = 0;
		for (uint32 y = 0; blend && y < partHeight; y++) {
			const uint8* row = pixels + y * rowBytes;
			const uint8* before = fCanvas.data()
				+ ((size_t)(top + y) * width + left) * 4;
			for (uint32 x = 0; x < partWidth; x++) {
				if (memcmp(row + x * 4, before + x * 4, 4) == 0) {
					unchanged++;
				} else if (row[x * 4 + 3] != 255) {
					blend = false;
					break;
				}
			}
		}
		blend = blend && unchanged * 4 >= (uint64)partWidth * partHeight;
		if (blend) {
			fPart.resize((size_t)partWidth * partHeight * 4);
			for (uint32 y = 0; y < partHeight; y++) {
				const uint8* row = pixels + y * rowBytes;
				const uint8* before = fCanvas.data()
					+ ((size_t)(top + y) * width + left) * 4;
				uint8* out = fPart.data() + (size_t)y * partWidth * 4;
				for (uint32 x = 0; x < partWidth * 4; x += 4) {
					if (memcmp(row + x, before + x, 4) == 0)
						memset(out + x, 0, 4);
					else
						memcpy(out + x, row + x, 4);
				}
			}
			pixels = fPart.data();
			rowBytes = (size_t)partWidth * 4;
		}
		if (!_Encode(pixels, rowBytes, partWidth, partHeight, &fPending.data))
			return false;
		// Transparency does not always pack tighter (a photograph's
		// neighbours predict it better than holes do): the smaller is kept.
		if (blend) {
			if (!_Encode(canvas.pixels + (size_t)top * canvas.rowBytes
					+ (size_t)left * 4, canvas.rowBytes, partWidth,
					partHeight, &fReplacing)) {
				return false;
			}
			if (fReplacing.size() < fPending.data.size()) {
				fPending.data.swap(fReplacing);
				blend = false;
			}
		}
		fPending.left = left;
		fPending.top = top;
		fPending.width = partWidth;
		fPending.height = partHeight;
		fPending.blend = blend;
		fPending.duration = units;
		for (uint32 y = top; y < bottom; y++) {
			memcpy(fCanvas.data() + ((size_t)y * width + left) * 4,
				canvas.pixels + (size_t)y * canvas.rowBytes + (size_t)left * 4,
				(size_t)partWidth * 4);
		}
	}
	fTimestamp += units;
	fFrames++;
	return true;
}

bool WebpWriter::Finish()
{
	if (!fError.empty())
		return false;
	if (fFrames == 0)
		return _Fail("no frames");
	if (fFrames == 1) {
		if (!_Write(fPending.data.data(), fPending.data.size()))
			return false;
	} else {
		if (!_WritePending())
			return false;
		off_t end = fOutput->Position();
		if (end < 0) {
			fWriteStatus = (status_t)end;
			return _Fail("");
		}
		if ((uint64)(end - fStart) - 8 > kLargestRiff)
			return _Fail("the file passes WebP's 4 GiB");
		uint8 header[12 + 18];
		memcpy(header, "RIFFsizeWEBP", 12);
		PutLittle(header + 4, (uint64)(end - fStart - 8), 4);
		PutChunkHeader(header + 12, "VP8X", 10);
		memset(header + 20, 0, 10);
		header[20] = kAnimationFlag | (fAlpha ? kAlphaFlag : 0);
		PutLittle(header + 24, (uint64)fWidth - 1, 3);
		PutLittle(header + 27, (uint64)fHeight - 1, 3);
		ssize_t written = fOutput->WriteAt(fStart, header, sizeof(header));
		if (written != (ssize_t)sizeof(header)) {
			fWriteStatus = written < 0 ? (status_t)written : B_ERROR;
			return _Fail("");
		}
	}
	if (fOutput == &fMemory) {
		fWriteStatus = WriteAll(fDestination, fMemory.Buffer(),
			fMemory.BufferLength());
		if (fWriteStatus != B_OK)
			return _Fail("");
	}
	return true;
}

// The picture of width x height at pixels (blue, green, red, alpha) as an
// encoder's still file in out.
bool WebpWriter::_Encode(const uint8* pixels, size_t rowBytes, uint32 width,
	uint32 height, std::vector<uint8>* out)
{
	Picture picture;
	picture->use_argb = 1;
	picture->width = (int)width;
	picture->height = (int)height;
	if (!WebPPictureImportBGRA(picture.Get(), pixels, (int)rowBytes))
		return _Fail("out of memory");
	fAlpha = fAlpha || WebPPictureHasTransparency(picture.Get());
	out->clear();
	picture->writer = WriteToVector;
	picture->custom_ptr = out;
	if (!WebPEncode(&fConfig, picture.Get())) {
		return _Fail("libwebp failed (error "
			+ std::to_string((int)picture->error_code) + ")");
	}
	return true;
}

bool WebpWriter::_WriteHeader()
{
	uint8 header[kHeaderSize];
	memset(header, 0, sizeof(header));
	// The sizes and flags known only at the end are written again then.
	memcpy(header, "RIFF\0\0\0\0WEBP", 12);
	PutChunkHeader(header + 12, "VP8X", 10);
	header[20] = kAnimationFlag;
	PutLittle(header + 24, (uint64)fWidth - 1, 3);
	PutLittle(header + 27, (uint64)fHeight - 1, 3);
	// A transparent background, which viewers clear to whatever they
	// choose.
	PutChunkHeader(header + 30, "ANIM", 6);
	PutLittle(header + 42, fPlays, 2);
	fHeaderWritten = true;
	return _Write(header, sizeof(header));
}

// The frame waiting, now that its time is known: given again after each
// longest stretch as a frame that changes nothing.
bool WebpWriter::_WritePending()
{
	if (!fHeaderWritten && !_WriteHeader())
		return false;
	uint64 duration = fPending.duration;
	uint64 stretch = std::min(duration, kLongest);
	if (!_WriteFrame(fPending.left, fPending.top, fPending.width,
			fPending.height, stretch, fPending.blend, fPending.data)) {
		return false;
	}
	duration -= stretch;
	if (duration == 0)
		return true;
	std::vector<uint8> same;
	if (!_Encode(fCanvas.data(), 4, 1, 1, &same))
		return false;
	while (duration > 0) {
		stretch = std::min(duration, kLongest);
		if (!_WriteFrame(0, 0, 1, 1, stretch, false, same))
			return false;
		duration -= stretch;
	}
	return true;
}

bool WebpWriter::_WriteFrame(uint32 left, uint32 top, uint32 width,
	uint32 height, uint64 duration, bool blend,
	const std::vector<uint8>& data)
{
	size_t start = PictureStart(data);
	size_t size = data.size() - start;
	uint8 header[kFrameHeaderSize];
	PutChunkHeader(header, "ANMF", (uint32)(16 + size));
	PutLittle(header + 8, left / 2, 3);
	PutLittle(header + 11, top / 2, 3);
	PutLittle(header + 14, width - 1, 3);
	PutLittle(header + 17, height - 1, 3);
	PutLittle(header + 20, duration, 3);
	header[23] = blend ? 0 : kNoBlending;
	return _Write(header, sizeof(header))
		&& _Write(data.data() + start, size);
}

bool WebpWriter::_Write(const void* buffer, size_t size)
{
	fWriteStatus = WriteAll(fOutput, buffer, size);
	return fWriteStatus == B_OK || _Fail("");
}

// A failed write is told by its status; anything else by its words.
bool WebpWriter::_Fail(const std::string& error)
{
	fError = fWriteStatus != B_OK ? "write failed"
		: "cannot encode the frames: " + error;
	return false;
}
