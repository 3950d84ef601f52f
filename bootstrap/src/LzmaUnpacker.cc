/*
 * Unpacks an LZMA-alone file with the LZMA SDK decoder, reading and writing through small adapters
 * over std::fstream. unpackFile() opens both files and calls Decode(), which reads the header and
 * prepares the decoder state; Decode2() then moves the data block by block. Errors travel back up
 * as SRes codes, and unpackFile() turns the final code into one log line and a bool.
 */
#include "LzmaUnpacker.h"

#include <cstdlib>
#include <fstream>
#include <ios>
#include <vector>

#include <lzma/LzmaDec.h>

#include "File.h"
#include "LogFile.h"

const std::string LzmaUnpacker::kCantReadMessage = "Can not read input file";
const std::string LzmaUnpacker::kCantWriteMessage = "Can not write output file";
const std::string LzmaUnpacker::kCantAllocateMessage =
    "Can not allocate memory";
const std::string LzmaUnpacker::kDataErrorMessage = "Data error";

namespace {

constexpr size_t kInBufferSize = 1 << 16;
constexpr size_t kOutBufferSize = 1 << 16;
// 5 property bytes and 8 size bytes, 13 in all. A shorter input fails before the decoder is set
// up.
constexpr size_t kHeaderSize = LZMA_PROPS_SIZE + 8;

void* allocate(void*, size_t size) {
  return std::malloc(size);
}
void release(void*, void* address) {
  std::free(address);
}
// The same allocator has to go to LzmaDec_Allocate() and LzmaDec_Free(), so that memory from
// malloc goes back to free.
ISzAlloc g_Alloc = {allocate, release};

// The decoder's stream interfaces over an opened std::fstream. The interface
// member comes first so that the decoder's pointer is also ours.
struct FileInStream {
  ISeqInStream vt;
  std::fstream* stream;
};
struct FileOutStream {
  ISeqOutStream vt;
  std::fstream* stream;
};

// On entry *size is the room in the buffer, on return the number of bytes read. Zero bytes for a
// non-zero request means the end of the input.
SRes readFromFile(void* p, void* buffer, size_t* size) {
  std::fstream& in = *static_cast<FileInStream*>(p)->stream;
  if (*size == 0)
    return SZ_OK;
  in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(*size));
  *size = static_cast<size_t>(in.gcount());
  // The end of the file is no error: it shows as fewer bytes.
  if (in.bad())
    return SZ_ERROR_READ;
  // A short read sets the end-of-file and fail bits. Clearing them keeps the end from looking like
  // a failed stream on a later call.
  in.clear();
  return SZ_OK;
}

// Answers the count written; anything other than the requested size tells Decode2() that writing
// failed.
size_t writeToFile(void* p, const void* buffer, size_t size) {
  std::fstream& out = *static_cast<FileOutStream*>(p)->stream;
  out.write(static_cast<const char*>(buffer),
            static_cast<std::streamsize>(size));
  return out ? size : 0;
}

// Reads exactly `size` bytes; SZ_ERROR_INPUT_EOF when the input ends first.
SRes readFully(ISeqInStream* in, void* buffer, size_t size) {
  char* at = static_cast<char*>(buffer);
  // One read may bring less than asked. With a 12-byte file and 13 bytes wanted, the first round
  // gets 12 and the second gets 0, which ends in SZ_ERROR_INPUT_EOF.
  while (size > 0) {
    size_t got = size;
    SRes result = in->Read(in, at, &got);
    if (result != SZ_OK)
      return result;
    if (got == 0)
      return SZ_ERROR_INPUT_EOF;
    at += got;
    size -= got;
  }
  return SZ_OK;
}

SRes Decode2(CLzmaDec* state,
             ISeqOutStream* out,
             ISeqInStream* in,
             unsigned long long unpackSize) {
  const bool sizeKnown = unpackSize != ~0ULL;
  std::vector<Byte> inBuffer(kInBufferSize);
  std::vector<Byte> outBuffer(kOutBufferSize);
  size_t inPos = 0;
  size_t inSize = 0;
  size_t outPos = 0;
  LzmaDec_Init(state);
  for (;;) {
    // Refills once the previous block is used up. At the end of the file inSize becomes 0 and the
    // loop still goes on, so the decoder can hand out what it holds before the check for no
    // progress below.
    if (inPos == inSize) {
      inSize = kInBufferSize;
      SRes result = in->Read(in, inBuffer.data(), &inSize);
      if (result != SZ_OK)
        return result;
      inPos = 0;
    }
    SizeT inProcessed = inSize - inPos;
    SizeT outProcessed = kOutBufferSize - outPos;
    ELzmaFinishMode finishMode = LZMA_FINISH_ANY;
    // Near the end the output is capped at what is still owed, and the decoder is told that the
    // data must finish there. Of 70000 bytes, the last 4464 fall under this case, being fewer than
    // the 65536 the buffer holds.
    if (sizeKnown && outProcessed > unpackSize) {
      outProcessed = static_cast<SizeT>(unpackSize);
      finishMode = LZMA_FINISH_END;
    }
    ELzmaStatus status;
    SRes result = LzmaDec_DecodeToBuf(state, outBuffer.data() + outPos,
                                      &outProcessed, inBuffer.data() + inPos,
                                      &inProcessed, finishMode, &status);
    inPos += inProcessed;
    outPos += outProcessed;
    // With an unknown size the count just runs down from all bits set; it is not consulted,
    // because sizeKnown was settled before the loop.
    unpackSize -= outProcessed;
    // Written before the result is examined, so bytes decoded ahead of an error still reach the
    // output.
    if (out->Write(out, outBuffer.data(), outPos) != outPos)
      return SZ_ERROR_WRITE;
    outPos = 0;
    if (result != SZ_OK || (sizeKnown && unpackSize == 0))
      return result;
    // Nothing read and nothing produced means the decoder cannot go on. That is a proper end only
    // for a stream of unknown size that closed with its end mark; otherwise the data stopped
    // early.
    if (inProcessed == 0 && outProcessed == 0) {
      if (sizeKnown || status != LZMA_STATUS_FINISHED_WITH_MARK)
        return SZ_ERROR_DATA;
      return result;
    }
  }
}

SRes Decode(ISeqOutStream* out, ISeqInStream* in) {
  Byte header[kHeaderSize];
  SRes result = readFully(in, header, sizeof(header));
  if (result != SZ_OK)
    return result;
  unsigned long long unpackSize = 0;
  // Lowest byte first: the bytes 00 01 followed by six zeros give 1 << 8, which is 256.
  for (int i = 0; i < 8; ++i)
    unpackSize |= static_cast<unsigned long long>(header[LZMA_PROPS_SIZE + i])
                  << (8 * i);
  CLzmaDec state;
  LzmaDec_Construct(&state);
  result = LzmaDec_Allocate(&state, header, LZMA_PROPS_SIZE, &g_Alloc);
  if (result != SZ_OK)
    return result;
  // The result is kept rather than returned at once, so the decoder's memory is released after
  // failures as well.
  result = Decode2(&state, out, in, unpackSize);
  LzmaDec_Free(&state, &g_Alloc);
  return result;
}

}  // namespace

bool LzmaUnpacker::unpackFile(const File& source,
                              const File& destination,
                              LogFile& log) {
  log << "Unpack " << source.getPath() << " to " << destination.getPath()
      << std::endl;
  File input(source.getNativePath());
  if (!input.openFile(std::ios::in | std::ios::binary) || !input.stream()) {
    log << "Unable to open: " << source.getPath() << std::endl;
    return false;
  }
  File output(destination.getNativePath());
  if (!output.openFile(std::ios::out | std::ios::binary | std::ios::trunc) ||
      !output.stream()) {
    log << "Unable to open: " << destination.getPath() << std::endl;
    input.close();
    return false;
  }
  FileInStream in{{readFromFile}, &input.stream()};
  FileOutStream out{{writeToFile}, &output.stream()};
  SRes result = Decode(&out.vt, &in.vt);
  input.close();
  // Buffered bytes may fail to reach the disk only now, so the stream is checked after the flush.
  // An earlier decoder error keeps its own code.
  output.flush();
  if (!output.stream() && result == SZ_OK)
    result = SZ_ERROR_WRITE;
  output.close();

  switch (result) {
    case SZ_OK:
      log << "Unpack successful" << std::endl;
      break;
    case SZ_ERROR_MEM:
      log << kCantAllocateMessage << std::endl;
      break;
    case SZ_ERROR_DATA:
      log << kDataErrorMessage << std::endl;
      break;
    case SZ_ERROR_WRITE:
      log << kCantWriteMessage << std::endl;
      break;
    case SZ_ERROR_READ:
      log << kCantReadMessage << std::endl;
      break;
    default:
      // Codes without a message are logged as bare numbers, for example 4 for rejected properties
      // and 6 for input that ends inside the header.
      log << result << std::endl;
      break;
  }
  return result == SZ_OK;
}
