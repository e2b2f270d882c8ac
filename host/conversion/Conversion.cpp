// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Conversion.h"

#include "EarlyTranslate.h"
#include "InputDecoder.h"
#include "RecordingOutput.h"

#include "Reports.h"
#include "animation/AnimatedOutput.h"
#include "animation/FrameStill.h"
#include "io/BitmapDestination.h"
#include "io/Input.h"
#include "io/OutputFile.h"
#include "io/PictureOutput.h"
#include "png/PngWriter.h"
#include "png/WriteAll.h"
#include "roster/Listing.h"

#include <TranslatorFormats.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// One run of Translate with one choice into the conversion's output, and
// what it left there. A bits file is written straight by the translator;
// otherwise the picture goes on from the translator's write of its pixels:
// into the encoder, or out as it is. Where the output cannot be taken back
// the writes wait at the gate for Identify's choice.
class Attempt {
public:
	Attempt(const Conversion& conversion, int pictureOutput, OutputFile* file,
		EarlyIdentification* gatedBy, const Choice* running)
		:
		fConversion(conversion),
		fToStandardOutput(conversion.output == "-"),
		fDirect(!fToStandardOutput && conversion.format == kFormatBits),
		fGate(gatedBy, running),
		fStandardOutput(pictureOutput),
		fGatedStandardOutput(&fStandardOutput, &fGate),
		fGatedFile(&file->File(), &fGate),
		fRecording(&fGatedFile),
		fPicture([this](const uint8* header, const BitmapStream& stream) {
			return _Encode(header, stream);
		})
	{
	}

	status_t Translate(BPositionIO* source, const Choice& running)
	{
		translator_info handed = running.calls.info;
		return running.calls.translate(source, &handed, NULL,
			B_TRANSLATOR_BITMAP, _Destination());
	}

	// A piece of what a worker's Translate writes, written on as it
	// arrives: into the bits file, or towards the encoder, which takes
	// the pieces in order only, as a translator's writes here.
	void Put(uint64 offset, const uint8* bytes, size_t size)
	{
		_Destination()->WriteAt(offset, bytes, size);
	}

	// What a worker's Translate wrote, written on as the add-on writes
	// it: the header, then the rest.
	void Replay(const StillPicture& picture)
	{
		size_t header = std::min(picture.Size(), sizeof(TranslatorBitmap));
		BPositionIO* destination = _Destination();
		if (header > 0 && destination->Write(picture.Bytes(), header)
				== (ssize_t)header && picture.Size() > header) {
			destination->Write(picture.Bytes() + header,
				picture.Size() - header);
		}
	}

	// Empty when the translator's result, what it wrote and where it went
	// are all whole, with the picture's header in stream; else the line
	// that says what is not.
	std::string Check(status_t translated, BitmapStream* stream) const
	{
		const std::string& input = fConversion.input;
		const std::string& output = fConversion.output;
		if (fDirect && fRecording.WriteStatus() != B_OK)
			return WriteFailure(output, fRecording.WriteStatus());
		if (!fDirect && fOutputStatus != B_OK)
			return WriteFailure(output, fOutputStatus);
		if (!fEncodeError.empty())
			return ReportLine(output, "cannot encode the PNG: " + fEncodeError);
		if (!fDirect && fPicture.Status() == B_NO_MEMORY)
			return ReportLine(input, StatusText(B_NO_MEMORY));
		if (!fDirect && fPicture.Status() == B_BAD_DATA)
			return ReportLine(input, fPicture.Error());
		if (translated != B_OK)
			return ReportLine(input, "the translator could not decode it");
		return fDirect ? _CheckDirect(stream) : _CheckPicture(stream);
	}

private:
	BPositionIO* _Destination()
	{
		return fDirect ? (BPositionIO*)&fRecording : (BPositionIO*)&fPicture;
	}

	status_t _Encode(const uint8* header, const BitmapStream& stream)
	{
		BDataIO* target = fToStandardOutput ? (BDataIO*)&fGatedStandardOutput
			: (BDataIO*)&fGatedFile;
		if (fConversion.format == kFormatPng) {
			if (WritePng(stream, target, &fEncodeError, &fOutputStatus,
					fConversion.png)) {
				return B_OK;
			}
			return fOutputStatus != B_OK ? fOutputStatus : (status_t)B_ERROR;
		}
		fOutputStatus = WriteAll(target, header, 32);
		if (fOutputStatus == B_OK) {
			fOutputStatus = WriteAll(target, stream.pixels,
				(size_t)stream.rowBytes * stream.height);
		}
		return fOutputStatus;
	}

	std::string _CheckPicture(BitmapStream* stream) const
	{
		if (!fPicture.HasHeader()) {
			return ReportLine(fConversion.input,
				"the translator wrote no bitmap header");
		}
		if (!fPicture.IsConsumed()) {
			return ReportLine(fConversion.input,
				"the bitmap stream is shorter than its header says");
		}
		*stream = fPicture.Stream();
		return "";
	}

	std::string _CheckDirect(BitmapStream* stream) const
	{
		std::string error;
		if (!ParseBitmapStream(fRecording.Header(), fRecording.HeaderLength(),
				stream, &error, false)) {
			return ReportLine(fConversion.input, error);
		}
		if (fRecording.End() - sizeof(TranslatorBitmap)
				< (uint64)stream->rowBytes * stream->height) {
			return ReportLine(fConversion.input,
				"the bitmap stream is shorter than its header says");
		}
		return "";
	}

	const Conversion& fConversion;
	bool fToStandardOutput;
	bool fDirect;
	Gate fGate;
	PictureOutput fStandardOutput;
	GatedOutput fGatedStandardOutput;
	GatedFile fGatedFile;
	RecordingOutput fRecording;
	BitmapDestination fPicture;
	std::string fEncodeError;
	status_t fOutputStatus = B_OK;
};


// One still conversion, stage after stage; each stage returns false with
// the failure's line kept when the conversion cannot go on.
class StillConversion : private StillSink {
public:
	StillConversion(const RunContext& run, const Translators& translators,
		const Conversion& conversion)
		:
		fRun(run),
		fTranslators(translators),
		fConversion(conversion),
		fToStandardOutput(conversion.output == "-")
	{
	}

	std::string Run(std::string* done, std::string* detail)
	{
		const Roster* roster = fTranslators.Loaded();
		bool confined = fRun.workers != NULL && roster != NULL;
		if (_OpenInput(confined)
			&& (confined ? _DecodeInWorker(*roster) : _ChooseTranslator())
			&& _OpenOutput()
			&& (confined ? _Replay() : _Translate()) && _Commit()) {
			_Report(done, detail);
		}
		return fFailure;
	}

private:
	// Two streams on the input: one for Translate, one for Identify; a
	// worker needs only the first.
	bool _OpenInput(bool confined)
	{
		std::string failure = OpenInput(fConversion.input, fConversion.output,
			fRun.taken, &fReader);
		if (!failure.empty())
			return _Fail(failure);
		if (confined)
			return true;
		status_t status = fIdentifyReader.Open(fConversion.input, fRun.taken);
		if (status != B_OK)
			return _Fail(ReadFailure(fConversion.input, status));
		return true;
	}

	// Identify and Translate, side by side as here, in the input's worker.
	// Into a file that can be taken back the picture goes as it arrives,
	// as the add-on writes it here; else it comes back whole, before
	// anything is written.
	bool _DecodeInWorker(const Roster& roster)
	{
		InputDecoder decoder(fRun, &fReader);
		fStill.reset(new StillPicture);
		bool written = _OpenFileFirst();
		if (!decoder.Still(fStill.get(), written ? this : NULL))
			return _Fail(ReportLine(fConversion.input, decoder.Failure()));
		if (!fStill->accepted)
			return _Refuse();
		const Roster::Member& member = roster.Members()[fStill->member];
		fRunning.calls = CallsOf(*member.image);
		fRunning.calls.info = fStill->info;
		fRunning.member = &member;
		return true;
	}

	// An output that will be a regular file, opened before the decode so
	// that the worker's pieces go into it (or into the encoder) as they
	// come, as in-process; nothing is committed before the answer. A
	// device or a FIFO waits for the answer, as anything whose writes
	// cannot be taken back does.
	bool _OpenFileFirst()
	{
		struct stat info;
		if (fToStandardOutput || (stat(fConversion.output.c_str(), &info) == 0
				&& !S_ISREG(info.st_mode))) {
			return false;
		}
		fOpened = true;
		fOpenStatus = fFile.Open(fConversion.output);
		if (fOpenStatus != B_OK || fFile.IsDirect())
			return false;
		fWritten.reset(_Attempt());
		return true;
	}

	// StillSink: the worker's pieces into the output.
	virtual void Put(uint64 offset, const uint8* bytes, size_t size)
	{
		fWritten->Put(offset, bytes, size);
	}

	// Its Translate starts again: the file is emptied, as _StartAgain
	// empties it here.
	virtual void Cleared()
	{
		fWritten.reset(_Attempt());
		status_t emptied = fFile.File().SetSize(0);
		if (fEmptied == B_OK)
			fEmptied = emptied;
	}

	bool _Replay()
	{
		if (fWritten != NULL) {
			if (fEmptied != B_OK)
				return _Fail(WriteFailure(fConversion.output, fEmptied));
			std::string failure = fWritten->Check(fStill->translated,
				&fStream);
			return failure.empty() || _Fail(failure);
		}
		Attempt attempt(fConversion, fRun.pictureOutput, &fFile, NULL,
			&fRunning);
		attempt.Replay(*fStill);
		std::string failure = attempt.Check(fStill->translated, &fStream);
		return failure.empty() || _Fail(failure);
	}

	bool _Accepted()
	{
		return fIdentification != NULL ? fIdentification->Accepted()
			: fStill != NULL && fStill->accepted;
	}

	// Identify starts on its own thread; Translate starts once it has
	// taken the input's header, with the translator it most likely picks,
	// or, for a large canvas, with the one it picks.
	bool _ChooseTranslator()
	{
		fIdentification.reset(new EarlyIdentification(fTranslators,
			fIdentifyReader.Stream()));
		if (!fIdentification->HeaderTaken())
			return _Refuse();
		bool sideBySide = fIdentification->CanvasPixels() <= kSideBySidePixels;
		fRunning = sideBySide ? fTranslators.Presumed() : Choice();
		if (fRunning.calls.translate == NULL
			&& !fIdentification->Accepted(&fRunning)) {
			return _Refuse();
		}
		return true;
	}

	bool _OpenOutput()
	{
		if (fToStandardOutput)
			return true;
		status_t status = fOpened ? fOpenStatus
			: fFile.Open(fConversion.output);
		if (status == B_OK)
			return true;
		if (!_Accepted())
			return _Refuse();
		return _Fail(WriteFailure(fConversion.output, status));
	}

	// Translate, the picture encoded as it arrives; again with the
	// translator Identify picked when it picked another.
	bool _Translate()
	{
		std::unique_ptr<Attempt> attempt(_Attempt());
		status_t status = attempt->Translate(fReader.Stream(), fRunning);
		Choice chosen;
		if (!fIdentification->Accepted(&chosen))
			return _Refuse();
		if (!SameChoice(chosen, fRunning)) {
			fRunning = chosen;
			if (!_StartAgain())
				return false;
			attempt.reset(_Attempt());
			status = attempt->Translate(fReader.Stream(), fRunning);
		}
		std::string failure = attempt->Check(status, &fStream);
		return failure.empty() || _Fail(failure);
	}

	Attempt* _Attempt()
	{
		// What is written where nothing can be taken back waits for the
		// choice.
		bool gated = fToStandardOutput || fFile.IsDirect();
		return new Attempt(fConversion, fRun.pictureOutput, &fFile,
			gated ? fIdentification.get() : NULL, &fRunning);
	}

	// Nothing went where it stays: the gate held it back, or it went to
	// the file about to be emptied.
	bool _StartAgain()
	{
		if (fReader.Stream()->Seek(0, SEEK_SET) != 0) {
			return _Fail(ReportLine(fConversion.input,
				"cannot read it a second time"));
		}
		if (fToStandardOutput || fFile.IsDirect())
			return true;
		status_t emptied = fFile.File().SetSize(0);
		if (emptied == B_OK && fFile.File().Seek(0, SEEK_SET) != 0)
			emptied = B_IO_ERROR;
		return emptied == B_OK
			|| _Fail(WriteFailure(fConversion.output, emptied));
	}

	bool _Commit()
	{
		if (fToStandardOutput)
			return true;
		status_t status = fFile.Commit();
		return status == B_OK
			|| _Fail(WriteFailure(fConversion.output, status));
	}

	void _Report(std::string* done, std::string* detail)
	{
		if (done != NULL) {
			*done = fConversion.output + " ("
				+ Dimensions(fStream.width, fStream.height) + ")";
		}
		if (detail != NULL && fRunning.member != NULL) {
			*detail = ChoiceLine(fConversion.input, *fRunning.member,
				fRunning.calls.info, fReader.Stream());
		}
	}

	bool _Refuse()
	{
		return _Fail(Refusal(fConversion.input, fReader.IsPNG(),
			fRun.pngHint));
	}

	bool _Fail(const std::string& line)
	{
		fFailure = line;
		return false;
	}

	const RunContext& fRun;
	const Translators& fTranslators;
	const Conversion& fConversion;
	bool fToStandardOutput;
	Input fReader;
	Input fIdentifyReader;
	// Declared after the output file and the readers it reads: its thread
	// is joined before they go.
	OutputFile fFile;
	std::unique_ptr<EarlyIdentification> fIdentification;
	std::unique_ptr<StillPicture> fStill;
	// The output a worker's pieces are written to as they come.
	bool fOpened = false;
	status_t fOpenStatus = B_OK;
	std::unique_ptr<Attempt> fWritten;
	status_t fEmptied = B_OK;
	Choice fRunning;
	BitmapStream fStream = {};
	std::string fFailure;
};

}	// namespace


std::string Convert(const RunContext& run, const Translators& translators,
	const Conversion& conversion, std::string* done, std::string* detail)
{
	const struct {
		OutputFormat output;
		AnimatedFormat animated;
	} kAnimated[] = {
		{ kFormatApng, kAnimatedPng },
		{ kFormatWebp, kAnimatedWebp },
		{ kFormatGif, kAnimatedGif },
	};
	for (const auto& animated : kAnimated) {
		if (conversion.format == animated.output) {
			return ConvertAnimation(run, conversion.input, conversion.output,
				animated.animated, conversion.png, done, detail);
		}
	}
	if (conversion.frame != 0) {
		return ConvertFrame(run, conversion.input, conversion.output,
			conversion.frame, conversion.format == kFormatPng, conversion.png,
			done, detail);
	}
	return ConvertStill(run, translators, conversion, done, detail);
}

std::string ConvertStill(const RunContext& run,
	const Translators& translators, const Conversion& conversion,
	std::string* done, std::string* detail)
{
	return StillConversion(run, translators, conversion).Run(done, detail);
}
