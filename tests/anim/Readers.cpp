// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Readers.h"

#include "fixtures/Process.h"
#include "fixtures/TemporaryDirectory.h"
#include "testing/Files.h"

#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace {

// Decodes animated WebP and GIF bytes into a ReadBack: composited RGBA frames or their CRCs,
// running end times, canvas size and play count. ReadWebp and ReadGif decode in-process with
// libwebp and giflib, while ReadWebpWithTools and ReadGifWithPillow write the bytes to a temporary
// folder and parse what outside programs print. Run, ParseInfo, ComposeFrames and DrawGifImage
// return an empty string for success and otherwise a message, which the entry points wrap with
// Failed. Where frames are composited here, one canvas starts transparent, is copied out after
// each frame is drawn, and only then is disposed of for the next.
const char kPython[] = "/usr/bin/python3";
const char kWebpmux[] = "/usr/bin/webpmux";
const char kDwebp[] = "/usr/bin/dwebp";

ReadBack Failed(const std::string& error)
{
	ReadBack read;
	read.error = error;
	return read;
}

// Splits at runs of white space, so padded table columns give no empty words; ParseInfo relies on
// this when it counts words and picks them by position.
std::vector<std::string> Words(const std::string& line)
{
	std::vector<std::string> words;
	std::istringstream stream(line);
	for (std::string word; stream >> word;)
		words.push_back(word);
	return words;
}

// Sets output only when the program exits with 0; otherwise the returned message holds the outcome
// and the program's error text, and output keeps its old value.
std::string Run(const char* program, const std::vector<std::string>& arguments,
	std::string* output)
{
	ProgramOutcome outcome = RunProgram(program, arguments);
	if (!outcome.ExitedWith(0)) {
		return std::string(program) + ": " + outcome.Describe() + "\n"
			+ outcome.errors;
	}
	*output = outcome.output;
	return "";
}

// A PAM of red, green, blue, alpha as dwebp writes it.
bool ParsePam(const Bytes& pam, uint32_t* width, uint32_t* height,
	Bytes* rgba)
{
	std::string text(pam.begin(), pam.end());
	size_t end = text.find("ENDHDR\n");
	if (text.compare(0, 3, "P7\n") != 0 || end == std::string::npos)
		return false;
	// Skips the three bytes of "P7\n" and reads the rest as pairs of key and value; pairs with
	// other keys are read and ignored.
	std::istringstream header(text.substr(3, end - 3));
	std::string key, value;
	uint32_t depth = 0;
	while (header >> key >> value) {
		if (key == "WIDTH")
			*width = (uint32_t)std::stoul(value);
		else if (key == "HEIGHT")
			*height = (uint32_t)std::stoul(value);
		else if (key == "DEPTH")
			depth = (uint32_t)std::stoul(value);
	}
	size_t size = (size_t)*width * *height * 4;
	// The pixels begin right after the seven bytes of "ENDHDR\n".
	size_t start = end + 7;
	// The length must match exactly, since ComposeFrames indexes the pixels by width and height
	// with no further check.
	if (depth != 4 || pam.size() - start != size)
		return false;
	rgba->assign(pam.begin() + start, pam.end());
	return true;
}

// The WebP container's blending of a pixel over the canvas (alpha 0 and
// 255 exactly, the rest as it defines them).
void Blend(const uint8_t* source, uint8_t* canvas)
{
	// A fully transparent source leaves the canvas alone; returning here also keeps alpha above 0
	// for the division below.
	if (source[3] == 0)
		return;
	double sourceAlpha = source[3] / 255.0;
	// The canvas counts only for what the source lets through. Source 100 at alpha 128 over an
	// opaque 200 gives weights of about 0.502 and 0.498 and a result of 150; the 0.5 added makes
	// the cast round to nearest.
	double canvasAlpha = canvas[3] / 255.0 * (1 - sourceAlpha);
	double alpha = sourceAlpha + canvasAlpha;
	for (int c = 0; c < 3; c++) {
		canvas[c] = (uint8_t)((source[c] * sourceAlpha + canvas[c]
			* canvasAlpha) / alpha + 0.5);
	}
	canvas[3] = (uint8_t)(alpha * 255 + 0.5);
}

// webpmux -info: the canvas, the loop count and background, the frames.
std::string ParseInfo(const std::string& text, ReadBack* read,
	std::vector<WebpFrameInfo>* frames, uint32_t* background)
{
	// Lines are known by their opening words or shape together with an exact word count, so the
	// fixed indexes below stay in range. Other lines are skipped.
	for (const std::string& line : Lines(text)) {
		std::vector<std::string> words = Words(line);
		if (line.rfind("Canvas size:", 0) == 0 && words.size() == 5) {
			read->width = (uint32_t)std::stoul(words[2]);
			read->height = (uint32_t)std::stoul(words[4]);
		} else if (line.rfind("Background color", 0) == 0
			&& words.size() == 8) {
			*background = (uint32_t)std::stoul(words[3], NULL, 16);
			// The loop count stands on the same line as the background colour, as its last word.
			read->plays = (uint32_t)std::stoul(words[7]);
		} else if (words.size() == 11 && words[0].back() == ':'
			&& isdigit((unsigned char)words[0][0])) {
			// A row of the frame table starts with a number and a colon; the digit test keeps out
			// a heading that merely ends its first word with a colon.
			WebpFrameInfo frame;
			uint32_t x = (uint32_t)std::stoul(words[4]);
			uint32_t y = (uint32_t)std::stoul(words[5]);
			// Right and bottom are exclusive: an offset of 4 and a width of 10 give 4 to 14.
			frame.rect = { x, y, x + (uint32_t)std::stoul(words[1]),
				y + (uint32_t)std::stoul(words[2]) };
			frame.duration = (uint32_t)std::stoul(words[6]);
			frame.disposeToBackground = words[7] == "background";
			frame.blend = words[8] == "yes";
			frame.lossless = words[10] == "lossless";
			frames->push_back(frame);
		}
	}
	read->still = text.find("animation") == std::string::npos;
	// A still may pass without any frame rows, as ReadWebpWithTools then adds one covering the
	// canvas; an animation without rows is a failure.
	if (read->width == 0 || (frames->empty() && !read->still))
		return "webpmux -info says nothing of frames:\n" + text;
	return "";
}

// Each frame as webpmux takes it out and dwebp decodes it, composited.
std::string ComposeFrames(const std::string& path,
	const std::vector<WebpFrameInfo>& frames, const TemporaryDirectory& folder,
	ReadBack* read)
{
	Bytes canvas((size_t)read->width * read->height * 4, 0);
	for (size_t i = 0; i < frames.size(); i++) {
		std::string frame = folder.Child("frame.webp");
		std::string pam = folder.Child("frame.pam");
		std::string output;
		std::string failure;
		// A still has no frame to take out, so dwebp gets the file itself.
		if (read->still)
			frame = path;
		else {
			// webpmux numbers frames from 1. The same two file names serve every round, so each
			// frame must be read before the next is taken out.
			failure = Run(kWebpmux, { "-get", "frame", std::to_string(i + 1),
				path, "-o", frame }, &output);
		}
		if (failure.empty())
			failure = Run(kDwebp, { "-pam", frame, "-o", pam }, &output);
		uint32_t width = 0, height = 0;
		Bytes pixels;
		if (failure.empty() && !ParsePam(ReadFileBytes(pam), &width, &height,
				&pixels)) {
			failure = "dwebp wrote no PAM of the frame";
		}
		const FrameRect& rect = frames[i].rect;
		// The decoded size must agree with the listed rectangle, because the loops below walk the
		// decoded size but place pixels by the rectangle.
		if (failure.empty() && (width != rect.right - rect.left
				|| height != rect.bottom - rect.top)) {
			failure = "frame " + std::to_string(i) + " is not as webpmux says";
		}
		if (!failure.empty())
			return failure;
		for (uint32_t y = 0; y < height; y++) {
			for (uint32_t x = 0; x < width; x++) {
				const uint8_t* source = &pixels[4 * ((size_t)y * width + x)];
				// Maps a frame pixel to its canvas byte: on a canvas 32 wide, pixel (1, 0) of a
				// frame at (4, 2) lands at 4 * (2 * 32 + 4 + 1) = 276.
				uint8_t* target = &canvas[4 * ((size_t)(rect.top + y)
					* read->width + rect.left + x)];
				if (frames[i].blend)
					Blend(source, target);
				else
					std::copy(source, source + 4, target);
			}
		}
		// Copied before disposal, so the stored frame is what is shown, and the clearing affects
		// only the frames after it.
		read->frames.push_back(canvas);
		if (!frames[i].disposeToBackground)
			continue;
		for (uint32_t y = rect.top; y < rect.bottom; y++) {
			std::fill(&canvas[4 * ((size_t)y * read->width + rect.left)],
				&canvas[4 * ((size_t)y * read->width + rect.right)], 0);
		}
	}
	return "";
}

}	// namespace


ReadBack ReadWebp(const Bytes& file)
{
	// WebPData only points at the caller's bytes, which have to outlive the decoder.
	WebPData data = { file.data(), file.size() };
	WebPBitstreamFeatures features;
	if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK)
		return Failed("libwebp: not a WebP");
	WebPAnimDecoderOptions options;
	WebPAnimDecoderOptionsInit(&options);
	// Colours come with straight alpha, not multiplied by it, as ComposeFrames also holds them.
	options.color_mode = MODE_RGBA;
	std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
		WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
	WebPAnimInfo info;
	if (decoder == NULL || !WebPAnimDecoderGetInfo(decoder.get(), &info))
		return Failed("libwebp: the demuxer refuses it");
	ReadBack read;
	read.still = !features.has_animation;
	read.width = info.canvas_width;
	read.height = info.canvas_height;
	read.plays = info.loop_count;
	while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
		uint8_t* pixels = NULL;
		int timestamp = 0;
		if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
			return Failed("libwebp: frame " + std::to_string(read.ends.size())
				+ " does not decode");
		// The buffer belongs to the decoder and is reused by the next call, so the pixels are
		// copied out now.
		read.frames.emplace_back(pixels,
			pixels + (size_t)read.width * read.height * 4);
		// The timestamp is already the frame's end counted from the start, so nothing is summed
		// here.
		read.ends.push_back((uint64_t)timestamp);
	}
	if (read.frames.size() != info.frame_count)
		return Failed("libwebp: fewer frames than it says");
	return read;
}

ReadBack ReadWebpWithTools(const Bytes& file, bool pictures,
	std::vector<WebpFrameInfo>* info, uint32_t* background)
{
	TemporaryDirectory folder;
	std::string path = folder.Child("animation.webp");
	if (!WriteFileBytes(path, file))
		return Failed("cannot write " + path);
	std::string text;
	std::string failure = Run(kWebpmux, { "-info", path }, &text);
	ReadBack read;
	std::vector<WebpFrameInfo> frames;
	uint32_t colour = 0;
	if (failure.empty())
		failure = ParseInfo(text, &read, &frames, &colour);
	if (failure.empty() && read.still) {
		// The added frame keeps the default duration of 0, so a still gets a single end of 0, and
		// the defaults for blend and disposal copy its pixels as they are.
		WebpFrameInfo whole;
		whole.rect = { 0, 0, read.width, read.height };
		frames.push_back(whole);
	}
	if (failure.empty() && pictures)
		failure = ComposeFrames(path, frames, folder, &read);
	if (!failure.empty())
		return Failed(failure);
	uint64_t end = 0;
	// Turns durations into running ends: 100 and 50 ms become 100 and 150.
	for (const WebpFrameInfo& frame : frames)
		read.ends.push_back(end += frame.duration);
	// Reached only on success; after a failure the caller's info and background are untouched.
	if (info != NULL)
		*info = frames;
	if (background != NULL)
		*background = colour;
	return read;
}

namespace {

struct GifSource {
	const Bytes* bytes;
	size_t offset;
};

// giflib's read callback. The offset never passes the size, so the subtraction cannot wrap. With
// 10 bytes and the offset at 8, a request for 5 copies 2 and returns 2, and the next returns 0;
// giflib takes a short count as a failed read.
int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int length)
{
	GifSource* source = static_cast<GifSource*>(gif->UserData);
	size_t count = std::min((size_t)length,
		source->bytes->size() - source->offset);
	std::copy(source->bytes->begin() + source->offset,
		source->bytes->begin() + source->offset + count, buffer);
	source->offset += count;
	return (int)count;
}

// NETSCAPE2.0 counts the plays after the first; without it, one play.
uint32_t GifPlays(const SavedImage& first)
{
	// The identifier and its data are two neighbouring blocks, so the loop looks at pairs and
	// stops one short of the end; with fewer than two blocks it does not run.
	for (int i = 0; i + 1 < first.ExtensionBlockCount; i++) {
		const ExtensionBlock& block = first.ExtensionBlocks[i];
		const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
		if (block.Function == APPLICATION_EXT_FUNC_CODE
			&& block.ByteCount == 11
			&& memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0
			&& data.ByteCount == 3 && data.Bytes[0] == 1) {
			// The count is little-endian: bytes 4 and 1 make 260 repeats, so 261 plays. A count of
			// 0 means forever and stays 0.
			uint32_t repeats = data.Bytes[1] | (uint32_t)data.Bytes[2] << 8;
			return repeats == 0 ? 0 : repeats + 1;
		}
	}
	return 1;
}

std::string DrawGifImage(const GifFileType& gif, const SavedImage& image,
	int transparent, Bytes* canvas)
{
	const GifImageDesc& description = image.ImageDesc;
	// An image's own palette takes precedence over the global one.
	const ColorMapObject* map = description.ColorMap != NULL
		? description.ColorMap : gif.SColorMap;
	if (map == NULL)
		return "an image without a palette";
	// Keeps every canvas index computed below within the screen.
	if (description.Left + description.Width > gif.SWidth
		|| description.Top + description.Height > gif.SHeight)
		return "an image outside the screen";
	for (int y = 0; y < description.Height; y++) {
		for (int x = 0; x < description.Width; x++) {
			int index = image.RasterBits[y * description.Width + x];
			// Tested before the palette's size, so a transparent index may lie past the palette.
			// NO_TRANSPARENT_COLOR is -1, which no raster byte equals.
			if (index == transparent)
				continue;
			if (index >= map->ColorCount)
				return "an index past the palette";
			const GifColorType& colour = map->Colors[index];
			uint8_t* pixel = &(*canvas)[4 * ((size_t)(description.Top + y)
				* gif.SWidth + description.Left + x)];
			pixel[0] = colour.Red;
			pixel[1] = colour.Green;
			pixel[2] = colour.Blue;
			pixel[3] = 255;
		}
	}
	return "";
}

}	// namespace


ReadBack ReadGif(const Bytes& file, GifLayout* layout)
{
	// Declared before gif so that it outlives it, as giflib keeps the pointer for its reads.
	GifSource source = { &file, 0 };
	int error = 0;
	std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(
		DGifOpen(&source, ReadGifBytes, &error),
		[](GifFileType* opened) { DGifCloseFile(opened, NULL); });
	if (gif == NULL)
		return Failed(std::string("giflib: ") + GifErrorString(error));
	// Reads all images into SavedImages at once; from here on errors are found in the handle, not
	// in the variable given to DGifOpen.
	if (DGifSlurp(gif.get()) != GIF_OK)
		return Failed(std::string("giflib: ") + GifErrorString(gif->Error));
	if (gif->ImageCount == 0)
		return Failed("giflib: no images");
	ReadBack read;
	read.width = (uint32_t)gif->SWidth;
	read.height = (uint32_t)gif->SHeight;
	read.plays = GifPlays(gif->SavedImages[0]);
	GifLayout found;
	found.globalPalette = gif->SColorMap != NULL;
	Bytes canvas((size_t)read.width * read.height * 4, 0);
	uint64_t end = 0;
	for (int i = 0; i < gif->ImageCount; i++) {
		const SavedImage& image = gif->SavedImages[i];
		// These values describe an image without a graphics control extension: no delay, no
		// transparent index, and left in place afterwards.
		GraphicsControlBlock control = { DISPOSAL_UNSPECIFIED, false, 0,
			NO_TRANSPARENT_COLOR };
		DGifSavedExtensionToGCB(gif.get(), i, &control);
		// Taken before drawing, since DISPOSE_PREVIOUS has to bring back the canvas without this
		// image.
		Bytes before = canvas;
		std::string failure = DrawGifImage(*gif, image,
			control.TransparentColor, &canvas);
		if (!failure.empty())
			return Failed("image " + std::to_string(i) + ": " + failure);
		read.frames.push_back(canvas);
		// Delays are in centiseconds and are summed to ends: 3 and 2 become 3 and 5.
		read.ends.push_back(end += (uint64_t)control.DelayTime);
		const GifImageDesc& d = image.ImageDesc;
		FrameRect rect = { (uint32_t)d.Left, (uint32_t)d.Top,
			(uint32_t)(d.Left + d.Width), (uint32_t)(d.Top + d.Height) };
		found.rects.push_back(rect);
		found.localPalettes.push_back(d.ColorMap != NULL);
		found.disposals.push_back(control.DisposalMode);
		found.transparent.push_back(control.TransparentColor);
		if (control.DisposalMode == DISPOSE_PREVIOUS)
			canvas = before;
		else if (control.DisposalMode == DISPOSE_BACKGROUND) {
			// Only the image's own rectangle is cleared, and to transparent rather than to the
			// screen's background colour.
			for (uint32_t y = rect.top; y < rect.bottom; y++) {
				std::fill(&canvas[4 * ((size_t)y * read.width + rect.left)],
					&canvas[4 * ((size_t)y * read.width + rect.right)], 0);
			}
		}
	}
	if (layout != NULL)
		*layout = found;
	return read;
}

ReadBack ReadGifWithPillow(const Bytes& file)
{
	TemporaryDirectory folder;
	std::string path = folder.Child("animation.gif");
	if (!WriteFileBytes(path, file))
		return Failed("cannot write " + path);
	std::string output;
	std::string failure = Run(kPython, { std::string(KAVIRON_SOURCE_DIR)
		+ "/tests/anim/read-gif.py", path }, &output);
	if (!failure.empty())
		return Failed(failure);
	// frames N, loop L or none, size W H, durations in ms, CRCs.
	std::vector<std::string> lines = Lines(output);
	ReadBack read;
	// Each line is filed under its first word, so the order of the script's lines does not matter.
	std::map<std::string, std::vector<std::string>> fields;
	for (const std::string& line : lines) {
		std::vector<std::string> words = Words(line);
		if (!words.empty())
			fields[words[0]] = std::vector<std::string>(words.begin() + 1,
				words.end());
	}
	// Looking up a missing key inserts an empty list, so an absent size or loop fails the count
	// test here, before anything is indexed.
	if (fields.count("error") || fields["size"].size() != 2
		|| fields["loop"].size() != 1)
		return Failed("Pillow: " + output);
	read.width = (uint32_t)std::stoul(fields["size"][0]);
	read.height = (uint32_t)std::stoul(fields["size"][1]);
	const std::string& loop = fields["loop"][0];
	uint32_t repeats = loop == "none" ? 0 : (uint32_t)std::stoul(loop);
	// The same rule as GifPlays: "none" is one play, 0 is forever, and 3 repeats are 4 plays.
	read.plays = loop == "none" ? 1 : repeats == 0 ? 0 : repeats + 1;
	uint64_t end = 0;
	// Milliseconds become centiseconds before they are added, so the ends compare directly with
	// those of ReadGif: 30 and 20 ms give 3 and 5.
	for (const std::string& duration : fields["durations"])
		read.ends.push_back(end += std::stoul(duration) / 10);
	for (const std::string& crc : fields["crc32"])
		read.crcs.push_back((uint32_t)std::stoul(crc, NULL, 16));
	if (read.crcs.size() != read.ends.size())
		return Failed("Pillow: a CRC for each frame wanted: " + output);
	return read;
}
