/*
 * Gathers message bytes in `pending` until 64 are there and hands whole blocks to a compression
 * function reached through one process-wide atomic pointer. Both update overloads end in
 * transformBytes, which apart from reset is the only place that changes `hash` and `blockCount`.
 * final() pads what is left, appends the bit length, formats the digest and resets. The two
 * engines take and leave the same five state words at block boundaries, so the pointer may change
 * between calls.
 */
#include "shared/io/SHA1.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SHA1_HAS_X86_ENGINE 1
#else
#define SHA1_HAS_X86_ENGINE 0
#endif

namespace {

// Streams are read in chunks of this size; whole blocks are compressed
// straight from the chunk, so memory stays bounded whatever the file size.
constexpr size_t kChunkBytes = 64 * 1024;

constexpr uint32_t kInitialHash[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                      0x10325476u, 0xC3D2E1F0u};

// Compresses |count| consecutive 64-byte blocks at |data| into |state|.
using CompressFn = void (*)(uint32_t state[5],
                            const unsigned char* data,
                            size_t count);

// `n` must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined.
inline uint32_t Rol(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// Works byte by byte, so neither alignment nor the host's byte order matters: 61 62 63 80 gives
// 0x61626380. Widening before the shift keeps a high first byte out of the sign bit of an int.
inline uint32_t LoadBigEndian(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The portable engine: 80 unrolled rounds over a rolling 16-word schedule
// kept on the stack.
void CompressPortable(uint32_t state[5],
                      const unsigned char* data,
                      size_t count) {
  // A window of the last 16 schedule words. Word i replaces word i-16 in slot i & 15; for i = 16
  // the slots read are 13, 8, 2 and 0, which are words i-3, i-8, i-14 and i-16.
  uint32_t w[16];
  for (; count > 0; --count, data += 64) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3],
             e = state[4];

// Word |i| of the schedule: loaded from the block in the first 16 rounds (next
// to their use, which schedules better than a separate loop), then computed
// in place.
#define SHA1_W(i)                                                       \
  ((i) < 16 ? (w[(i)&15] = LoadBigEndian(data + 4 * (i)))               \
            : (w[(i)&15] = Rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ \
                                   w[((i) + 2) & 15] ^ w[(i)&15],       \
                               1)))
// Where a bit of b is 1 this takes the bit of c, otherwise that of d. SHA1_W stores into the
// window, so a round may expand it only once.
#define SHA1_R1(a, b, c, d, e, i)                                 \
  e += ((b & (c ^ d)) ^ d) + SHA1_W(i) + 0x5A827999u + Rol(a, 5); \
  b = Rol(b, 30);
#define SHA1_R2(a, b, c, d, e, i)                         \
  e += (b ^ c ^ d) + SHA1_W(i) + 0x6ED9EBA1u + Rol(a, 5); \
  b = Rol(b, 30);
// The majority of b, c and d. Its two terms never have a bit in common, so adding them equals
// or-ing them.
#define SHA1_R3(a, b, c, d, e, i)                                     \
  e += (b & c) + (d & (b ^ c)) + SHA1_W(i) + 0x8F1BBCDCu + Rol(a, 5); \
  b = Rol(b, 30);
#define SHA1_R4(a, b, c, d, e, i)                         \
  e += (b ^ c ^ d) + SHA1_W(i) + 0xCA62C1D6u + Rol(a, 5); \
  b = Rol(b, 30);
// Renames the variables from round to round instead of moving their values. After five rounds each
// name has its old role again, so groups can follow one another with the same argument order.
#define SHA1_ROUNDS5(R, i) \
  R(a, b, c, d, e, i)      \
  R(e, a, b, c, d, i + 1)  \
  R(d, e, a, b, c, i + 2)  \
  R(c, d, e, a, b, i + 3)  \
  R(b, c, d, e, a, i + 4)

    SHA1_ROUNDS5(SHA1_R1, 0)
    SHA1_ROUNDS5(SHA1_R1, 5)
    SHA1_ROUNDS5(SHA1_R1, 10)
    SHA1_ROUNDS5(SHA1_R1, 15)
    SHA1_ROUNDS5(SHA1_R2, 20)
    SHA1_ROUNDS5(SHA1_R2, 25)
    SHA1_ROUNDS5(SHA1_R2, 30)
    SHA1_ROUNDS5(SHA1_R2, 35)
    SHA1_ROUNDS5(SHA1_R3, 40)
    SHA1_ROUNDS5(SHA1_R3, 45)
    SHA1_ROUNDS5(SHA1_R3, 50)
    SHA1_ROUNDS5(SHA1_R3, 55)
    SHA1_ROUNDS5(SHA1_R4, 60)
    SHA1_ROUNDS5(SHA1_R4, 65)
    SHA1_ROUNDS5(SHA1_R4, 70)
    SHA1_ROUNDS5(SHA1_R4, 75)

#undef SHA1_ROUNDS5
#undef SHA1_R4
#undef SHA1_R3
#undef SHA1_R2
#undef SHA1_R1
#undef SHA1_W

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

#if SHA1_HAS_X86_ENGINE

// Allows these instructions in the marked functions only; they may run only after
// CpuHasShaInstructions() has returned true.
#define SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Rounds 4k to 4k+3 with the SHA instructions. msg[k % 4] holds schedule
// words 4k..4k+3 (word 4k in the top lane); while these rounds run, the
// schedule for the rounds four steps ahead is advanced. e[k % 2] carries E
// into the rounds, e[(k + 1) % 2] keeps ABCD for the next step's E.
template <int k>
SHA1_TARGET inline __attribute__((always_inline)) void ShaStep(
    __m128i& abcd,
    __m128i (&e)[2],
    __m128i (&msg)[4],
    const unsigned char* data,
    __m128i byte_swap) {
  // Steps 0 to 3 load the 16 message words; later steps find theirs already computed in msg[k %
  // 4].
  if constexpr (k < 4) {
    msg[k] = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)),
        byte_swap);
  }
  // Step 0 adds the incoming E itself. Later steps get E by rotating the A that was saved before
  // the previous four rounds.
  if constexpr (k == 0)
    e[0] = _mm_add_epi32(e[0], msg[0]);
  else
    e[k % 2] = _mm_sha1nexte_epu32(e[k % 2], msg[k % 4]);
  // Must come before the rounds, which overwrite abcd.
  e[(k + 1) % 2] = abcd;
  // Completes the words of step k + 1. Words 16 to 19, for example, grow in msg[0]: msg1 in step
  // 1, the xor in step 2, msg2 here in step 3. The bounds on k stop each stage once the words of
  // step 19 are done.
  if constexpr (k >= 3 && k <= 18)
    msg[(k + 1) % 4] = _mm_sha1msg2_epu32(msg[(k + 1) % 4], msg[k % 4]);
  // k / 5 selects the round function and constant: 0 for rounds 0 to 19, up to 3 for rounds 60 to
  // 79. The instruction needs it as an immediate, hence k as a template parameter.
  abcd = _mm_sha1rnds4_epu32(abcd, e[k % 2], k / 5);
  if constexpr (k >= 1 && k <= 16)
    msg[(k + 3) % 4] = _mm_sha1msg1_epu32(msg[(k + 3) % 4], msg[k % 4]);
  if constexpr (k >= 2 && k <= 17)
    msg[(k + 2) % 4] = _mm_xor_si128(msg[(k + 2) % 4], msg[k % 4]);
}

// The comma fold runs the steps strictly in ascending order, which they need because each uses
// what earlier ones left in `e` and `msg`.
template <int... k>
SHA1_TARGET inline __attribute__((always_inline)) void ShaBlock(
    std::integer_sequence<int, k...>,
    __m128i& abcd,
    __m128i (&e)[2],
    __m128i (&msg)[4],
    const unsigned char* data,
    __m128i byte_swap) {
  (ShaStep<k>(abcd, e, msg, data, byte_swap), ...);
}

SHA1_TARGET void CompressShaInstructions(uint32_t state[5],
                                         const unsigned char* data,
                                         size_t count) {
  // The instructions keep A in the top lane and take big-endian words.
  const __m128i byte_swap =
      _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // The load puts state[0] in the lowest lane. Shuffle 0x1B reverses the four lanes, and the same
  // shuffle before the store turns them back.
  __m128i abcd = _mm_shuffle_epi32(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  // The lower lanes must be zero, since step 0 adds the whole vector to four schedule words. They
  // stay zero from block to block.
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count > 0; --count, data += 64) {
    const __m128i abcd_saved = abcd;
    const __m128i e_saved = e0;
    __m128i e[2] = {e0, e0};
    __m128i msg[4];
    ShaBlock(std::make_integer_sequence<int, 20>(), abcd, e, msg, data,
             byte_swap);
    // Step 19 used e[1]; e[0] holds ABCD from before it, whose A gives E.
    e0 = _mm_sha1nexte_epu32(e[0], e_saved);
    abcd = _mm_add_epi32(abcd, abcd_saved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state),
                   _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef SHA1_TARGET

// The engine also shuffles bytes (SSSE3) and extracts a lane (SSE4.1), so the SHA bit alone is not
// enough. __get_cpuid returns 0 when the processor lacks the requested leaf.
bool CpuHasShaInstructions() {
  constexpr unsigned kSsse3 = 1u << 9;   // CPUID.1:ECX
  constexpr unsigned kSse41 = 1u << 19;  // CPUID.1:ECX
  constexpr unsigned kSha = 1u << 29;    // CPUID.(7,0):EBX
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return false;
  if ((ecx & kSsse3) == 0 || (ecx & kSse41) == 0)
    return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
    return false;
  return (ebx & kSha) != 0;
}

#else

// Lets the selection code below compile unchanged on other processors.
bool CpuHasShaInstructions() {
  return false;
}

#endif  // SHA1_HAS_X86_ENGINE

bool ShaInstructionsAvailable() {
  static const bool available = CpuHasShaInstructions();
  return available;
}

CompressFn CompressFor(sha1_engine::Engine engine) {
#if SHA1_HAS_X86_ENGINE
  if (engine == sha1_engine::Engine::kShaInstructions &&
      ShaInstructionsAvailable())
    return &CompressShaInstructions;
#endif
  return &CompressPortable;
}

// Only the exact text "1" forces the portable engine; "0", "true" or an empty value leave the
// choice to the processor.
CompressFn DefaultCompress() {
  const char* portable = std::getenv("TESSALINE_SHA1_PORTABLE");
  if (portable && std::strcmp(portable, "1") == 0)
    return &CompressPortable;
  return CompressFor(sha1_engine::Engine::kShaInstructions);
}

// The engine every hasher uses; chosen once, on first use.
std::atomic<CompressFn>& ActiveCompress() {
  static std::atomic<CompressFn> compress{DefaultCompress()};
  return compress;
}

}  // namespace

namespace sha1_engine {

bool HasShaInstructions() {
  return ShaInstructionsAvailable();
}

// Compares the installed function, not the requested engine, so a request that fell back reports
// kPortable. Relaxed order is enough because no other data is published with the pointer.
Engine Active() {
  return ActiveCompress().load(std::memory_order_relaxed) == &CompressPortable
             ? Engine::kPortable
             : Engine::kShaInstructions;
}

void SetForTesting(Engine engine) {
  ActiveCompress().store(CompressFor(engine), std::memory_order_relaxed);
}

}  // namespace sha1_engine

SHA1::SHA1() {
  reset();
}

void SHA1::update(const std::string& s) {
  append(s.data(), s.size());
}

void SHA1::update(std::istream& is) {
  // Complete the pending block first; a short stream ends here without the
  // chunk buffer.
  std::string piece;
  // `pending` holds at most 63 bytes, so 1 to 64 are asked for. With 10 pending, 54 are requested:
  // 53 arriving set the fail state and stay pending, 54 complete the block.
  read(is, piece, static_cast<int>(kBlockBytes - pending.size()));
  pending += piece;
  if (!is)
    return;  // Fewer bytes than asked: they stay pending.
  transformBytes(reinterpret_cast<const unsigned char*>(pending.data()), 1);
  pending.clear();

  std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
  // The read that comes up short ends the loop, but its bytes are appended first. If the data
  // ended exactly on a chunk, that last read adds nothing.
  while (is) {
    is.read(chunk.get(), kChunkBytes);
    append(chunk.get(), static_cast<size_t>(is.gcount()));
  }
}

std::string SHA1::final() {
  // Must be taken before padding, which lengthens `pending` and raises blockCount. A 65-byte
  // message gives (1 * 64 + 1) * 8 = 520.
  const uint64_t total_bits =
      (blockCount * kBlockBytes + pending.size()) * uint64_t{8};

  pending.push_back('\x80');
  const size_t padded_size = pending.size();
  pending.resize(kBlockBytes, '\0');

  uint32_t block[kBlockInts];
  buffer_to_block(pending, block);
  // The length needs the last 8 bytes. A tail of 55 bytes plus the marker makes 56 and fits; a
  // tail of 56 makes 57 and needs a second block.
  if (padded_size > 56) {
    // No room left for the length: it goes into a block of its own.
    transform(block);
    for (size_t i = 0; i < kBlockInts - 2; ++i)
      block[i] = 0;
  }
  block[kBlockInts - 2] = static_cast<uint32_t>(total_bits >> 32);
  block[kBlockInts - 1] = static_cast<uint32_t>(total_bits);
  transform(block);

  static const char kHexDigits[] = "0123456789abcdef";
  std::string digest;
  digest.reserve(40);
  for (uint32_t word : hash) {
    for (int shift = 28; shift >= 0; shift -= 4)
      digest.push_back(kHexDigits[(word >> shift) & 0xF]);
  }
  reset();
  return digest;
}

// static
std::string SHA1::from_string(const std::string& s) {
  SHA1 hasher;
  hasher.update(s);
  return hasher.final();
}

// static
std::string SHA1::from_file(const boost::filesystem::path& path) {
  std::ifstream stream(path.string(), std::ios::in | std::ios::binary);
  SHA1 hasher;
  // A failed open leaves the stream in the fail state, so update() reads nothing and leaves the
  // hasher as new.
  hasher.update(stream);
  return hasher.final();
}

// Also serves as the constructor's initialisation, as `hash` and `blockCount` have no
// initialisers.
void SHA1::reset() {
  std::memcpy(hash, kInitialHash, sizeof(hash));
  pending.clear();
  blockCount = 0;
}

// Turns the words back into bytes because the engines take bytes. Only final() comes this way, at
// most twice a message.
void SHA1::transform(const uint32_t block[kBlockInts]) {
  unsigned char bytes[kBlockBytes];
  for (size_t i = 0; i < kBlockInts; ++i) {
    bytes[4 * i] = static_cast<unsigned char>(block[i] >> 24);
    bytes[4 * i + 1] = static_cast<unsigned char>(block[i] >> 16);
    bytes[4 * i + 2] = static_cast<unsigned char>(block[i] >> 8);
    bytes[4 * i + 3] = static_cast<unsigned char>(block[i]);
  }
  transformBytes(bytes, 1);
}

void SHA1::transformBytes(const unsigned char* data, size_t count) {
  if (count == 0)
    return;
  ActiveCompress().load(std::memory_order_relaxed)(hash, data, count);
  blockCount += count;
}

// With 10 bytes pending and 200 given, 54 complete the first block, 128 are compressed in place as
// two more, and 18 stay pending.
void SHA1::append(const char* data, size_t size) {
  if (!pending.empty()) {
    const size_t take = std::min(size, kBlockBytes - pending.size());
    pending.append(data, take);
    data += take;
    size -= take;
    if (pending.size() < kBlockBytes)
      return;
    transformBytes(reinterpret_cast<const unsigned char*>(pending.data()), 1);
    pending.clear();
  }
  const size_t blocks = size / kBlockBytes;
  transformBytes(reinterpret_cast<const unsigned char*>(data), blocks);
  pending.assign(data + blocks * kBlockBytes, size % kBlockBytes);
}

// static
void SHA1::buffer_to_block(const std::string& buffer,
                           uint32_t block[kBlockInts]) {
  // Reads 64 bytes unchecked; final() resizes `buffer` to that length first.
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  for (size_t i = 0; i < kBlockInts; ++i)
    block[i] = LoadBigEndian(bytes + 4 * i);
}

// static
void SHA1::read(std::istream& is, std::string& s, int max) {
  char area[kBlockBytes];
  is.read(area, max);
  s.assign(area, static_cast<size_t>(is.gcount()));
}

std::string sha1(const std::string& s) {
  return SHA1::from_string(s);
}
