// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// What the add-on costs beyond its decoder, and what the host's PNG output
// costs beyond libpng: Identify and Translate against libmng driven bare
// (BareDecoder) on the same streams, WritePng against libpng writing the
// same pixels straight into memory, and the playback of a whole stream
// (Play) against libmng playing it bare to its end (BarePlay).
//
// kaviron_bench [benchmark options]  runs the benchmarks.
// kaviron_bench --once WHAT STREAM  runs one call, for callgrind:
//   WHAT identify, translate, bare-read, bare-display, play or bare-play;
//   STREAM a name below, or the path of a file (one with a slash in it).
//   valgrind --tool=callgrind --toggle-collect='*MeasuredCall*'
//   then counts the instructions of that call alone.

#include "Playback.h"
#include "png/PngWriter.h"
#include "Settings.h"
#include "testing/BareDecoder.h"
#include "testing/Streams.h"

#include <Autolock.h>
#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <benchmark/benchmark.h>
#include <png.h>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include <functional>
#include <map>
#include <string>

namespace {

// Smooth gradients with a little noise: compresses like a photograph
// rather than like a flat colour.
uint16_t PhotoSample(uint32_t x, uint32_t y, int channel, uint32_t seed)
{
	uint32_t noise = (x * 1103515245u + y * 12345u + seed * 2654435761u)
		>> (24 + channel);
	return (uint16_t)((x * (channel + 1) + y * (3 - channel) + seed * 9
		+ (noise & 15)) & 0xFF);
}

Bytes PhotoPNG(uint32_t side)
{
	PNGImage image(side, side, kPNGRGBA, 8);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return channel == 3 ? (uint16_t)255 : PhotoSample(x, y, channel, 0);
	};
	return PNGStream(image);
}

// 100 frames of 256 x 256 RGB, each its own picture, 40 ms apart.
Bytes HundredFrameMNG()
{
	const uint32_t side = 256;
	MNGHeader header;
	header.width = side;
	header.height = side;
	header.ticksPerSecond = 1000;
	header.frameCount = 100;
	Bytes body = FRAMChunk(1, 40);
	for (uint32_t frame = 0; frame < 100; frame++) {
		PNGImage image(side, side, kPNGRGB, 8);
		image.generator = [frame](uint32_t x, uint32_t y, int channel) {
			return PhotoSample(x, y, channel, frame);
		};
		PutBytes(body, PNGBody(image));
	}
	return MNGStream(header, body);
}

Bytes PhotoJNG(uint32_t side)
{
	JNGImage image(side, side, kJNGColour);
	image.generator = [](uint32_t x, uint32_t y, int channel) {
		return (uint8_t)PhotoSample(x, y, channel, 0);
	};
	return BuildJNG(image).stream;
}

const std::map<std::string, std::function<Bytes()>> kStreams = {
	{ "png64", [] { return PhotoPNG(64); } },
	{ "png512", [] { return PhotoPNG(512); } },
	{ "png2048", [] { return PhotoPNG(2048); } },
	{ "mng100", HundredFrameMNG },
	{ "jng1024", [] { return PhotoJNG(1024); } },
};

// The whole of a file in one read: --once times a process, which should
// not spend its time growing a buffer byte by byte.
Bytes ReadInput(const char* path)
{
	std::ifstream file(path, std::ios::binary | std::ios::ate);
	if (!file)
		return Bytes();
	Bytes content((size_t)file.tellg());
	file.seekg(0);
	file.read(reinterpret_cast<char*>(content.data()), content.size());
	return file ? content : Bytes();
}

// Each stream is built once, on first use.
const Bytes& Stream(const std::string& name)
{
	static std::map<std::string, Bytes> built;
	auto found = built.find(name);
	if (found == built.end())
		found = built.emplace(name, kStreams.at(name)()).first;
	return found->second;
}

void SetHandlePNG(bool handlePNG)
{
	BAutolock lock(g_settings_lock);
	g_settings.handlePNG = handlePNG;
}

status_t RunIdentify(const Bytes& stream)
{
	BMemoryIO source(stream.data(), stream.size());
	translator_info info;
	return Identify(&source, NULL, NULL, &info, B_TRANSLATOR_BITMAP);
}

// The bitmap stream Translate writes, kept when output is given.
status_t RunTranslate(const Bytes& stream, Bytes* output = NULL)
{
	BMemoryIO source(stream.data(), stream.size());
	BMallocIO destination;
	status_t status = Translate(&source, NULL, NULL, B_TRANSLATOR_BITMAP,
		&destination);
	if (output != NULL) {
		const uint8_t* bytes
			= static_cast<const uint8_t*>(destination.Buffer());
		output->assign(bytes, bytes + destination.BufferLength());
	}
	return status;
}

bool RunBareDisplay(const Bytes& stream)
{
	return BareDisplay(stream).Painted();
}

// Every frame to a sink that only looks at it; true when it played to the
// end.
bool RunPlay(const Bytes& stream)
{
	BMemoryIO source(stream.data(), stream.size());
	PlaybackResult result = Play(&source, [](const Frame& frame) {
		benchmark::DoNotOptimize(frame.bits);
		return true;
	});
	return result.end == kPlaybackComplete;
}

// The playback's floor: libmng with the playback's settings, resumed at
// once until it stops asking for waits.
bool RunBarePlay(const Bytes& stream)
{
	BareOptions options;
	options.maxResumes = INT32_MAX;
	options.progressive = false;
	return BareDisplay(stream, options).Painted();
}

void SetCounters(benchmark::State& state, const Bytes& stream)
{
	state.SetBytesProcessed((int64_t)state.iterations() * stream.size());
}

void BM_Identify(benchmark::State& state, const std::string& name)
{
	const Bytes& stream = Stream(name);
	SetHandlePNG(true);
	for (auto _ : state) {
		if (RunIdentify(stream) != B_OK)
			state.SkipWithError("Identify refused the stream");
	}
	SetCounters(state, stream);
}

void BM_BareRead(benchmark::State& state, const std::string& name)
{
	const Bytes& stream = Stream(name);
	for (auto _ : state) {
		if (BareRead(stream) != MNG_NOERROR)
			state.SkipWithError("the decoder refused the stream");
	}
	SetCounters(state, stream);
}

void BM_Translate(benchmark::State& state, const std::string& name)
{
	const Bytes& stream = Stream(name);
	SetHandlePNG(true);
	for (auto _ : state) {
		if (RunTranslate(stream) != B_OK)
			state.SkipWithError("Translate refused the stream");
	}
	SetCounters(state, stream);
}

void BM_BareDisplay(benchmark::State& state, const std::string& name)
{
	const Bytes& stream = Stream(name);
	for (auto _ : state) {
		if (!RunBareDisplay(stream))
			state.SkipWithError("the decoder painted nothing");
	}
	SetCounters(state, stream);
}

void BM_Play(benchmark::State& state, const std::string& name)
{
	const Bytes& stream = Stream(name);
	for (auto _ : state) {
		if (!RunPlay(stream))
			state.SkipWithError("the playback did not come to the end");
	}
	SetCounters(state, stream);
}

void BM_BarePlay(benchmark::State& state, const std::string& name)
{
	const Bytes& stream = Stream(name);
	for (auto _ : state) {
		if (!RunBarePlay(stream))
			state.SkipWithError("the decoder painted nothing");
	}
	SetCounters(state, stream);
}


// The bitmap stream of a PNG stream, as Translate gives it.
const Bytes& BitmapOf(const std::string& name)
{
	static std::map<std::string, Bytes> bitmaps;
	auto found = bitmaps.find(name);
	if (found == bitmaps.end()) {
		SetHandlePNG(true);
		Bytes bitmap;
		RunTranslate(Stream(name), &bitmap);
		found = bitmaps.emplace(name, bitmap).first;
	}
	return found->second;
}

void BM_WritePng(benchmark::State& state, const std::string& name)
{
	const Bytes& bitmap = BitmapOf(name);
	BitmapStream stream;
	std::string error;
	if (!ParseBitmapStream(bitmap.data(), bitmap.size(), &stream, &error)) {
		state.SkipWithError(error.c_str());
		return;
	}
	for (auto _ : state) {
		BMallocIO destination;
		status_t writeStatus;
		if (!WritePng(stream, &destination, &error, &writeStatus))
			state.SkipWithError(error.c_str());
		benchmark::DoNotOptimize(destination.Buffer());
	}
	state.SetBytesProcessed((int64_t)state.iterations()
		* ((int64_t)stream.rowBytes * stream.height));
}

void AppendToBytes(png_structp png, png_bytep data, png_size_t length)
{
	Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp)
{
}

// libpng alone with its defaults, every picture RGBA (what WritePng wrote
// before it chose forms and stripes): rows straight from memory into a
// growing buffer, no error plumbing of ours beyond setjmp.
bool DirectPng(const BitmapStream& stream, Bytes* out)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL,
		NULL, NULL);
	png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
	if (info == NULL || setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_write_struct(&png, &info);
		return false;
	}
	png_set_write_fn(png, out, AppendToBytes, NoFlush);
	png_set_IHDR(png, info, stream.width, stream.height, 8,
		PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	png_set_bgr(png);
	for (int32 y = 0; y < stream.height; y++) {
		png_write_row(png,
			const_cast<png_bytep>(stream.pixels + (size_t)y * stream.rowBytes));
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return true;
}

void BM_DirectPng(benchmark::State& state, const std::string& name)
{
	const Bytes& bitmap = BitmapOf(name);
	BitmapStream stream;
	std::string error;
	if (!ParseBitmapStream(bitmap.data(), bitmap.size(), &stream, &error)) {
		state.SkipWithError(error.c_str());
		return;
	}
	for (auto _ : state) {
		Bytes out;
		if (!DirectPng(stream, &out))
			state.SkipWithError("libpng failed");
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed((int64_t)state.iterations()
		* ((int64_t)stream.rowBytes * stream.height));
}

void RegisterBenchmarks()
{
	for (const char* name : { "png64", "png512", "png2048", "mng100",
			"jng1024" }) {
		std::string stream = name;
		benchmark::RegisterBenchmark(("Identify/" + stream).c_str(),
			BM_Identify, stream)->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark(("BareRead/" + stream).c_str(),
			BM_BareRead, stream)->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark(("Translate/" + stream).c_str(),
			BM_Translate, stream)->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark(("BareDisplay/" + stream).c_str(),
			BM_BareDisplay, stream)->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark(("Play/" + stream).c_str(),
			BM_Play, stream)->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark(("BarePlay/" + stream).c_str(),
			BM_BarePlay, stream)->Unit(benchmark::kMillisecond);
	}
	for (const char* name : { "png64", "png512", "png2048" }) {
		std::string stream = name;
		benchmark::RegisterBenchmark(("WritePng/" + stream).c_str(),
			BM_WritePng, stream)->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark(("DirectPng/" + stream).c_str(),
			BM_DirectPng, stream)->Unit(benchmark::kMillisecond);
	}
}

// The one call callgrind counts; kept out of line so that it has a name.
__attribute__((noinline)) bool MeasuredCall(const std::string& what,
	const Bytes& stream)
{
	if (what == "identify")
		return RunIdentify(stream) == B_OK;
	if (what == "translate")
		return RunTranslate(stream) == B_OK;
	if (what == "bare-read")
		return BareRead(stream) == MNG_NOERROR;
	if (what == "bare-display")
		return RunBareDisplay(stream);
	if (what == "play")
		return RunPlay(stream);
	if (what == "bare-play")
		return RunBarePlay(stream);
	return false;
}

}	// namespace


int main(int argc, char** argv)
{
	if (argc == 4 && strcmp(argv[1], "--once") == 0) {
		bool file = strchr(argv[3], '/') != NULL;
		if (!file && kStreams.count(argv[3]) == 0) {
			fprintf(stderr, "kaviron_bench: no stream named %s\n", argv[3]);
			return 2;
		}
		Bytes content = file ? ReadInput(argv[3]) : Bytes();
		if (file && content.empty()) {
			fprintf(stderr, "kaviron_bench: cannot read %s\n", argv[3]);
			return 2;
		}
		const Bytes& stream = file ? content : Stream(argv[3]);
		SetHandlePNG(true);
		if (!MeasuredCall(argv[2], stream)) {
			fprintf(stderr, "kaviron_bench: %s failed on %s\n", argv[2],
				argv[3]);
			return 1;
		}
		return 0;
	}

	RegisterBenchmarks();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 2;

	// The add-on prints its PNG notice on standard output at every call:
	// that goes to /dev/null, and the report to the real standard output.
	fflush(stdout);
	int report = dup(STDOUT_FILENO);
	int nowhere = open("/dev/null", O_WRONLY);
	if (report < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) {
		perror("kaviron_bench: standard output");
		return 1;
	}
	close(nowhere);
	__gnu_cxx::stdio_filebuf<char> reportBuffer(report, std::ios::out);
	std::ostream reportStream(&reportBuffer);
	benchmark::ConsoleReporter reporter(isatty(report) == 1
		? benchmark::ConsoleReporter::OO_Defaults
		: benchmark::ConsoleReporter::OO_Tabular);
	reporter.SetOutputStream(&reportStream);
	reporter.SetErrorStream(&std::cerr);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
