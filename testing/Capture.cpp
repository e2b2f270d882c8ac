// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "testing/Capture.h"

#include <algorithm>

namespace {

const uint32_t kSprite = 16;

// Back and forth over 0 to span, a step a frame.
uint32_t Bounce(uint32_t frame, uint32_t span)
{
	if (span == 0)
		return 0;
	uint32_t phase = frame % (2 * span);
	return phase <= span ? phase : 2 * span - phase;
}

struct Place {
	uint32_t x;
	uint32_t y;
};

Place SpriteAt(const CaptureShape& shape, uint32_t frame)
{
	return { Bounce(frame, shape.width - kSprite),
		Bounce(frame, shape.height - kSprite) };
}

// The screen's pixel at (x, y) of frame, red, green and blue into out.
void Paint(const CaptureShape& shape, uint32_t frame, uint32_t x, uint32_t y,
	uint8_t* out)
{
	Place sprite = SpriteAt(shape, frame);
	if (x >= sprite.x && x < sprite.x + kSprite && y >= sprite.y
		&& y < sprite.y + kSprite) {
		uint32_t i = x - sprite.x, j = y - sprite.y;
		if (i == 0 || j == 0 || i == kSprite - 1 || j == kSprite - 1) {
			out[0] = out[1] = out[2] = 16;
			return;
		}
		// Sixteen cells of 3 x 3 pixels, one bit of the frame's number
		// each, inside a margin.
		bool lit = false;
		if (i >= 2 && i < 14 && j >= 2 && j < 14) {
			uint32_t bit = (j - 2) / 3 * 4 + (i - 2) / 3;
			lit = (frame >> bit & 1) != 0;
		}
		out[0] = 240;
		out[1] = lit ? 220 : 40;
		out[2] = lit ? 40 : 30;
		return;
	}
	bool dark = (x / 8 + y / 8) % 2 == 0;
	out[0] = dark ? 30 : 40;
	out[1] = (uint8_t)((dark ? 60 : 80) + y / 2 % 100);
	out[2] = dark ? 120 : 160;
}

// The block's rows as PNG scanlines, each with filter type 0, compressed.
Bytes BlockData(const CaptureShape& shape, uint32_t frame, uint32_t left,
	uint32_t top, uint32_t width, uint32_t height)
{
	Bytes rows;
	rows.reserve((size_t)(width * 3 + 1) * height);
	for (uint32_t y = top; y < top + height; y++) {
		rows.push_back(0);
		for (uint32_t x = left; x < left + width; x++) {
			uint8_t pixel[3];
			Paint(shape, frame, x, y, pixel);
			rows.insert(rows.end(), pixel, pixel + 3);
		}
	}
	return Chunk("IDAT", Compress(rows));
}

Bytes WholeFrame(const CaptureShape& shape, uint32_t frame)
{
	PNGImage image(shape.width, shape.height, kPNGRGB, 8);
	return Join({ IHDRChunk(image),
		BlockData(shape, frame, 0, 0, shape.width, shape.height),
		IENDChunk() });
}

// The delta image that turns frame - 1 into frame: the pixels of the
// rectangle around the sprite's places in both, replaced.
Bytes DeltaFrame(const CaptureShape& shape, uint32_t frame)
{
	Place before = SpriteAt(shape, frame - 1);
	Place now = SpriteAt(shape, frame);
	uint32_t left = std::min(before.x, now.x);
	uint32_t top = std::min(before.y, now.y);
	uint32_t width = std::max(before.x, now.x) + kSprite - left;
	uint32_t height = std::max(before.y, now.y) + kSprite - top;
	return Join({ DHDRChunk(1, 1, 4, width, height, left, top),
		BlockData(shape, frame, left, top, width, height), IENDChunk() });
}

}	// namespace


bool WriteCapture(const CaptureShape& shape,
	const std::function<bool(const Bytes& piece)>& write)
{
	MNGHeader header;
	header.width = shape.width;
	header.height = shape.height;
	header.ticksPerSecond = shape.ticksPerSecond;
	header.frameCount = shape.frames;
	header.playTime = shape.frames;
	Bytes head = Join({ MNGSignature(), MHDRChunk(header), FRAMChunk(1, 1) });
	// A delta image needs its object to stay concrete.
	if (shape.deltas)
		PutBytes(head, DEFIChunk(1, true));
	if (!write(head))
		return false;
	for (uint32_t frame = 0; frame < shape.frames; frame++) {
		Bytes chunks = frame > 0 && shape.deltas ? DeltaFrame(shape, frame)
			: WholeFrame(shape, frame);
		if (!write(chunks))
			return false;
	}
	return write(MENDChunk());
}

Bytes CaptureMNG(const CaptureShape& shape)
{
	Bytes stream;
	WriteCapture(shape, [&stream](const Bytes& piece) {
		PutBytes(stream, piece);
		return true;
	});
	return stream;
}

Bytes CaptureScreen(const CaptureShape& shape, uint32_t frame)
{
	Bytes screen((size_t)shape.width * shape.height * 3);
	uint8_t* out = screen.data();
	for (uint32_t y = 0; y < shape.height; y++) {
		for (uint32_t x = 0; x < shape.width; x++, out += 3)
			Paint(shape, frame, x, y, out);
	}
	return screen;
}
