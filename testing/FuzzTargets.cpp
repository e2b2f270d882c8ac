// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "testing/FuzzTargets.h"

#include "Playback.h"
#include "Settings.h"
#include "SettingsFile.h"

#include <Autolock.h>
#include <ByteOrder.h>
#include <DataIO.h>
#include <File.h>
#include <StorageDefs.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <zlib.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// A broken contract must stop the run where a fuzzer sees it, also in
// builds without assertions.
#define FUZZ_CHECK(condition) \
	do { \
		if (!(condition)) { \
			fprintf(stderr, "%s:%d: contract broken: %s\n", __FILE__, \
				__LINE__, #condition); \
			abort(); \
		} \
	} while (false)

namespace {

// Runs Identify, Translate, Play and the settings code on one arbitrary input and aborts through
// FUZZ_CHECK when an answer breaks a rule. The expected values come from the input or from
// separate arithmetic here: the signature, the sizes in the bitmap header, a copy of the frame
// before, a line-by-line parse. The Identify and Translate targets set the shared
// g_settings.handlePNG first, since it decides whether a PNG may be accepted.
const uint8_t kPNGSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A,
	0x0A };
const uint8_t kMNGSignature[8] = { 0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A,
	0x0A };
const uint8_t kJNGSignature[8] = { 0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A,
	0x0A };

// A type the add-on does not offer: Identify must refuse it unread.
const uint32 kForeignType = 0x4A504547;		// 'JPEG'

// Fills a translator_info before the call; a byte that still holds it afterwards counts as not
// written, which is how the untouched fields are checked.
const uint8_t kUntouched = 0xA5;

bool StartsWith(const uint8_t* data, size_t size, const uint8_t signature[8])
{
	return size >= 8 && memcmp(data, signature, 8) == 0;
}

// libmng refuses anything else with its bad-signature error.
bool HasDecoderSignature(const uint8_t* data, size_t size)
{
	return StartsWith(data, size, kPNGSignature)
		|| StartsWith(data, size, kMNGSignature)
		|| StartsWith(data, size, kJNGSignature);
}

void SetHandlePNG(bool handlePNG)
{
	BAutolock lock(g_settings_lock);
	g_settings.handlePNG = handlePNG;
}

bool AllBytesAre(const void* memory, size_t size, uint8_t value)
{
	const uint8_t* bytes = static_cast<const uint8_t*>(memory);
	for (size_t i = 0; i < size; i++) {
		if (bytes[i] != value)
			return false;
	}
	return true;
}

// The text with its NUL, and the bytes after it as they were.
bool HoldsText(const char* field, size_t size, const char* text)
{
	// Counts the NUL: "image/x-jng" gives 12, and the field's other bytes must still hold the
	// fill. The text must fit in size, or the subtraction below would wrap.
	size_t length = strlen(text) + 1;
	return memcmp(field, text, length) == 0
		&& AllBytesAre(field + length, size - length, kUntouched);
}

uint32 HeaderField(const uint8_t* header, size_t offset)
{
	uint32 value;
	memcpy(&value, header + offset, sizeof(value));
	return B_BENDIAN_TO_HOST_INT32(value);
}

float HeaderFloat(const uint8_t* header, size_t offset)
{
	float value;
	memcpy(&value, header + offset, sizeof(value));
	return B_BENDIAN_TO_HOST_FLOAT(value);
}

// A side as the header gives it: a whole number of pixels minus one.
bool IsSide(float value)
{
	// A NaN fails the first comparison and an infinity one of the first two. Below 2^31 the
	// callers' casts to uint64 are exact.
	return value >= 0 && value < 2147483648.0f && floorf(value) == value;
}

// Canvases up to this size are copied to check each frame's rectangle.
const size_t kMaxCheckedCanvas = 16 << 20;

// The smallest rectangle outside of which the frame's bits are before.
PlaybackRect ChangedSince(const std::vector<uint8_t>& before,
	const Frame& frame)
{
	// left and top start at the far edges for min to pull in; right and bottom rely on
	// PlaybackRect's own initial values. One changed pixel at (3, 2) gives left 3, top 2, right 4,
	// bottom 3.
	PlaybackRect changed;
	changed.left = frame.width;
	changed.top = frame.height;
	for (uint32 y = 0; y < frame.height; y++) {
		for (uint32 x = 0; x < frame.width; x++) {
			size_t offset = (size_t)y * frame.bytesPerRow + x * 4;
			if (memcmp(&before[offset], frame.bits + offset, 4) == 0)
				continue;
			changed.left = std::min(changed.left, x);
			changed.top = std::min(changed.top, y);
			changed.right = std::max(changed.right, x + 1);
			changed.bottom = y + 1;
		}
	}
	return changed;
}

bool SameRect(const PlaybackRect& a, const PlaybackRect& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right
		&& a.bottom == b.bottom;
}

}	// namespace


void FuzzIdentify(const uint8_t* data, size_t size, bool handlePNG)
{
	SetHandlePNG(handlePNG);

	translator_info info;
	memset(&info, kUntouched, sizeof(info));
	{
		BMemoryIO source(data, size);
		FUZZ_CHECK(Identify(&source, NULL, NULL, &info, kForeignType)
			== B_NO_TRANSLATOR);
		FUZZ_CHECK(source.Position() == 0);
		FUZZ_CHECK(AllBytesAre(&info, sizeof(info), kUntouched));
	}

	// A fresh source starts at 0 again. info needs no new fill, as the check above proved that the
	// first call left it whole.
	BMemoryIO source(data, size);
	status_t result = Identify(&source, NULL, NULL, &info,
		B_TRANSLATOR_BITMAP);
	FUZZ_CHECK(result == B_OK || result == B_NO_TRANSLATOR);
	if (result != B_OK) {
		FUZZ_CHECK(AllBytesAre(&info, sizeof(info), kUntouched));
		return;
	}

	FUZZ_CHECK(HasDecoderSignature(data, size));
	FUZZ_CHECK(handlePNG || !StartsWith(data, size, kPNGSignature));
	FUZZ_CHECK(info.type == 0x6D6E6720);
	FUZZ_CHECK(AllBytesAre(&info.translator, sizeof(info.translator),
		kUntouched));
	FUZZ_CHECK(info.group == B_TRANSLATOR_BITMAP);
	FUZZ_CHECK(info.quality == 0.5f && info.capability == 0.6f);
	FUZZ_CHECK(HoldsText(info.name, sizeof(info.name), "MNG File format"));
	FUZZ_CHECK(HoldsText(info.MIME, sizeof(info.MIME), "image/x-jng"));
	FUZZ_CHECK(source.Position() <= (off_t)size);
}


void FuzzTranslate(const uint8_t* data, size_t size, bool handlePNG)
{
	SetHandlePNG(handlePNG);

	BMemoryIO source(data, size);
	BMallocIO destination;
	// An arbitrary outType: Translate does not consult it.
	status_t result = Translate(&source, NULL, NULL, kForeignType,
		&destination);
	FUZZ_CHECK(result == B_OK || result == B_NO_TRANSLATOR);
	size_t written = destination.BufferLength();
	if (result != B_OK) {
		// A refusal must not leave part of a bitmap behind.
		FUZZ_CHECK(written == 0);
		return;
	}

	FUZZ_CHECK(HasDecoderSignature(data, size));
	FUZZ_CHECK(handlePNG || !StartsWith(data, size, kPNGSignature));
	// Must come before the header reads, which reach up to byte 31.
	FUZZ_CHECK(written >= sizeof(TranslatorBitmap));
	const uint8_t* header = static_cast<const uint8_t*>(destination.Buffer());
	FUZZ_CHECK(HeaderField(header, 0) == B_TRANSLATOR_BITMAP);
	FUZZ_CHECK(HeaderFloat(header, 4) == 0.0f);
	FUZZ_CHECK(HeaderFloat(header, 8) == 0.0f);
	float right = HeaderFloat(header, 12);
	float bottom = HeaderFloat(header, 16);
	FUZZ_CHECK(IsSide(right) && IsSide(bottom));
	uint32 rowBytes = HeaderField(header, 20);
	// Widened to 64 bits so that a row size that wrapped in the header's 32 cannot match. A width
	// of 16 gives right 15 and 64 bytes a row; with bottom 8 the data is 9 * 64 = 576 bytes.
	FUZZ_CHECK((uint64)rowBytes == 4 * ((uint64)right + 1));
	FUZZ_CHECK(HeaderField(header, 24) == B_RGB32);
	uint64 dataSize = HeaderField(header, 28);
	FUZZ_CHECK(dataSize == ((uint64)bottom + 1) * rowBytes);
	FUZZ_CHECK(written == sizeof(TranslatorBitmap) + dataSize);
}


void FuzzTranslateWithCRCs(const uint8_t* data, size_t size, bool handlePNG)
{
	std::vector<uint8_t> stream(data, data + size);
	size_t position = 8;
	while (position + 12 <= stream.size()) {
		uint8_t* chunk = stream.data() + position;
		uint64 length = ((uint64)chunk[0] << 24) | (chunk[1] << 16)
			| (chunk[2] << 8) | chunk[3];
		// The loop condition keeps this subtraction from wrapping. A chunk that claims more data
		// than is left ends the walk, and the bytes from there on stay as they are.
		if (length > stream.size() - position - 12)
			break;
		// The CRC covers the type and the data but not the length field. For a 13-byte IHDR at 8
		// it runs over bytes 12 to 28, is stored big-endian at 29, and the next chunk starts at
		// 33.
		uint32 crc = (uint32)crc32(0, chunk + 4, (uInt)(length + 4));
		uint8_t* field = chunk + 8 + length;
		field[0] = (uint8_t)(crc >> 24);
		field[1] = (uint8_t)(crc >> 16);
		field[2] = (uint8_t)(crc >> 8);
		field[3] = (uint8_t)crc;
		position += 12 + length;
	}
	FuzzTranslate(stream.data(), stream.size(), handlePNG);
}


void FuzzPlay(const uint8_t* data, size_t size)
{
	BMemoryIO source(data, size);
	uint32 frames = 0;
	uint64 time = 0;
	uint64 ticks = 0;
	uint32 rate = 0;
	uint32 width = 0;
	uint32 height = 0;
	std::vector<uint8_t> before;
	PlaybackResult result = Play(&source, [&](const Frame& frame) {
		FUZZ_CHECK(frame.index == frames);
		FUZZ_CHECK(frame.start == time);
		FUZZ_CHECK(frame.bits != NULL);
		FUZZ_CHECK(frame.bytesPerRow == 4 * (uint64)frame.width);
		if (frames == 0) {
			width = frame.width;
			height = frame.height;
			FUZZ_CHECK(width > 0 && height > 0);
			PlaybackRect canvas;
			canvas.right = width;
			canvas.bottom = height;
			FUZZ_CHECK(SameRect(frame.changed, canvas));
		}
		FUZZ_CHECK(frame.width == width && frame.height == height);
		size_t bytes = (size_t)frame.bytesPerRow * frame.height;
		// The frame size was just checked to be constant, so either every frame is copied or none,
		// and before holds the preceding frame whenever it is compared. The limit equals 2048 x
		// 2048 pixels of 4 bytes.
		if (bytes <= kMaxCheckedCanvas) {
			if (frames > 0)
				FUZZ_CHECK(SameRect(frame.changed, ChangedSince(before, frame)));
			before.assign(frame.bits, frame.bits + bytes);
		}
		FUZZ_CHECK(!frame.changed.IsEmpty());
		frames++;
		time += frame.duration;
		ticks += frame.ticks;
		rate = frame.ticksPerSecond;
		return true;
	});
	FUZZ_CHECK(result.frames == frames);
	// The exact total is the frames' own, and the milliseconds its nearest.
	FUZZ_CHECK(result.playTicks == ticks);
	FUZZ_CHECK(frames == 0 || result.ticksPerSecond == rate);
	// Adding half the divisor rounds to the nearest: 1 tick at 60 a second is (1000 + 30) / 60 =
	// 17 ms. The 128-bit product cannot overflow, and ticksPerSecond must not be 0 even when no
	// frame came.
	FUZZ_CHECK(result.playTime == (uint64)(((unsigned __int128)ticks * 1000
		+ result.ticksPerSecond / 2) / result.ticksPerSecond));
	FUZZ_CHECK(frames <= result.frameBound && time <= kMaxPlaybackTime);
	FUZZ_CHECK(result.peakCanvases <= 2);
	// Without memory for its copy the playback ends before its first frame.
	FUZZ_CHECK(frames > 0 || result.end == kPlaybackRefused
		|| result.end == kPlaybackFault);
	FUZZ_CHECK(result.end != kPlaybackRefused
		|| (frames == 0 && !result.error.empty()));
	FUZZ_CHECK(frames == 0
		|| (result.width == width && result.height == height));
	FUZZ_CHECK(HasDecoderSignature(data, size)
		|| result.end == kPlaybackRefused);
	FUZZ_CHECK(source.Position() <= (off_t)size);
}


void FuzzSettings(const uint8_t* data, size_t size)
{
	// What LoadSettingsFile must arrive at: false unless a value line says otherwise, the last
	// such line winning.
	bool handlePNG = false;
	BMemoryIO input(data, size);
	SettingsLineReader reader(&input);
	char line[kSettingsLineSize];
	while (reader.ReadLine(line)) {
		size_t length = strlen(line);
		FUZZ_CHECK(length > 0 && length < kSettingsLineSize);

		SettingsLineOutcome outcome = ParseSettingsLine(line);
		SettingsLineOutcome again = ParseSettingsLine(line);
		FUZZ_CHECK(outcome.kind == again.kind && outcome.value == again.value
			&& outcome.message == again.message && outcome.text == again.text);

		switch (outcome.kind) {
			case kSettingsLineIgnored:
			case kSettingsLineNoEquals:
			case kSettingsLineValue:
				FUZZ_CHECK(outcome.message == NULL && outcome.text == NULL);
				break;
			case kSettingsLineUnknown:
				FUZZ_CHECK(outcome.message == kUnknownLineMessage
					&& outcome.text == line);
				break;
			case kSettingsLineUnknownName:
				FUZZ_CHECK(outcome.message == kUnknownSettingMessage
					&& outcome.text == line);
				break;
			case kSettingsLineIllegalValue:
				// The text must point into the line itself, after its first character and at its
				// NUL at the latest.
				FUZZ_CHECK(outcome.message == kIllegalValueMessage
					&& outcome.text > line && outcome.text <= line + length);
				break;
			default:
				// A string literal is never null, so this check fails whenever it is reached, and
				// its text is printed.
				FUZZ_CHECK(!"a kind the parser does not name");
		}
		if (outcome.kind == kSettingsLineValue)
			handlePNG = outcome.value != 0;
	}

	// A file of the call's own, gone again before the call returns (a
	// fuzzer may stop a process at any time between calls).
	char path[] = "/tmp/kaviron-settings-fuzz-XXXXXX";
	int descriptor = mkstemp(path);
	FUZZ_CHECK(descriptor >= 0);
	close(descriptor);
	{
		// The file must be closed before it is loaded, which the end of this block does.
		BFile file(path, B_WRITE_ONLY | B_ERASE_FILE);
		FUZZ_CHECK(file.InitCheck() == B_OK);
		FUZZ_CHECK(size == 0 || file.Write(data, size) == (ssize_t)size);
	}
	// Both fields start true, so a load that left either alone is caught: changed must come back
	// false, and handlePNG too when no value line set it.
	TranslatorSettings settings = { true, true };
	LoadSettingsFile(path, &settings);
	// Removed before the checks, so that an abort there leaves no file behind.
	unlink(path);
	FUZZ_CHECK(settings.handlePNG == handlePNG);
	FUZZ_CHECK(!settings.changed);
}
