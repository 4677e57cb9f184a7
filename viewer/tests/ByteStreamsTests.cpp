/*
 * Runs the byte streams, the IStream adapter over them and the ACM wave buffer through short
 * sequences of calls and checks the returned count or position. Order matters inside a case, since
 * a read or relative seek starts where the call before it stopped. The file cases write their data
 * into a scratch folder first and hand the streams a narrow path. The adapter cases lay a
 * FileIStream over a byte stream that the test owns and that outlives it.
 */
#include "viewer/ByteStreams.h"

#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Ansi(const std::wstring& path) {
    // With -1 as the length the count includes the terminating zero, so a path of 10 single-byte
    // characters gives n = 11 and the last resize cuts it back to 10.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

TEST(MemoryByteStream, ReadsToTheEndAndSeeksFromEachOrigin) {
    const char data[] = "0123456789";
    // The length is given as 10, which keeps the literal's terminating zero out of the stream.
    MemoryByteStream stream(data, 10);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // 10 - 2 = 8, so the 8-byte read that follows gets the two bytes left.
    EXPECT_EQ(stream.Seek(-2, ByteStream::kFromEnd), 8);
    EXPECT_EQ(stream.Read(buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(stream.Read(buffer, 8), 0u);  // at the end
    EXPECT_EQ(stream.Seek(3, ByteStream::kFromStart), 3);
    EXPECT_EQ(stream.Seek(2, ByteStream::kFromCurrent), 5);
    EXPECT_EQ(stream.Seek(-6, ByteStream::kFromCurrent), 5);  // before the start: stays
    EXPECT_EQ(stream.Length(), 10u);
    EXPECT_EQ(stream.Position(), 5u);  // Length goes back to where it was
    EXPECT_EQ(stream.Write("x", 1), 0u);
}

TEST(GrowableByteStream, GrowsInStepsAndKeepsEarlierBytes) {
    GrowableByteStream stream;
    std::string first(5000, 'a');
    EXPECT_EQ(stream.Write(first.data(), std::uint32_t(first.size())), 5000u);
    // 5000 bytes fit the first step; with 10000 more the total of 15000 needs a second.
    EXPECT_EQ(stream.Capacity(), GrowableByteStream::kGrowStep);
    std::string second(10000, 'b');
    EXPECT_EQ(stream.Write(second.data(), std::uint32_t(second.size())), 10000u);
    EXPECT_EQ(stream.Capacity(), 2 * GrowableByteStream::kGrowStep);
    EXPECT_EQ(stream.Size(), 15000u);
    const std::vector<std::uint8_t> bytes = stream.Bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), first + second);
    // Writing inside overwrites without growing; reading goes as in memory.
    stream.Seek(4998, ByteStream::kFromStart);
    EXPECT_EQ(stream.Write("XY", 2), 2u);
    EXPECT_EQ(stream.Size(), 15000u);
    stream.Seek(4997, ByteStream::kFromStart);
    char buffer[4] = {};
    // Bytes 4998 and 4999 were the last two of the 'a' run, so a read from 4997 crosses one 'a',
    // the two new bytes and the first 'b'.
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "aXYb");
    EXPECT_EQ(stream.Length(), 15000u);
    EXPECT_EQ(stream.Position(), 5001u);
    // A smaller size moves a position beyond it to the end; a larger one reads as zeros.
    stream.SetLength(100);
    EXPECT_EQ(stream.Size(), 100u);
    EXPECT_EQ(stream.Position(), 100u);
    stream.Reserve(120);
    stream.Seek(100, ByteStream::kFromStart);
    // Bytes 100 to 103 held 'a' before the size was cut, so zeros here show that growing again
    // does not uncover old contents.
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    stream.SetLength(0);
    EXPECT_EQ(stream.Read(buffer, 4), 0u);
}

TEST(FileByteStream, WritesReadsAndSeeksAFile) {
    testsupport::ScratchFolder folder(L"streams");
    const std::string path = Ansi(folder.File(L"data.bin"));
    {
        // The inner scope destroys the writer before the file is opened for reading.
        FileByteStream out;
        ASSERT_TRUE(out.Open(path.c_str(), true));
        EXPECT_EQ(out.Write("hello world", 11), 11u);
    }
    FileByteStream in;
    EXPECT_FALSE(in.Open((path + ".missing").c_str(), false));
    // The failed open leaves a stream that reads nothing, even into a null buffer, and that can
    // still be opened afterwards.
    EXPECT_EQ(in.Read(nullptr, 4), 0u);
    ASSERT_TRUE(in.Open(path.c_str(), false));
    // Shared for reading: a second reader opens the same file.
    FileByteStream second;
    EXPECT_TRUE(second.Open(path.c_str(), false));
    EXPECT_EQ(in.Seek(6, ByteStream::kFromStart), 6);
    char buffer[16] = {};
    EXPECT_EQ(in.Read(buffer, 16), 5u);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(in.Length(), 11u);
    EXPECT_EQ(in.Seek(0, ByteStream::kFromCurrent), 11);
    EXPECT_EQ(in.Write("x", 1), 0u);  // opened for reading
}

TEST(FileIStream, AdaptsAByteStreamToIStream) {
    testsupport::ScratchFolder folder(L"streams");
    const std::wstring wide = folder.File(L"music.wma");
    ASSERT_TRUE(testsupport::WriteFileBytes(wide, std::string(1234, 'q')));
    FileByteStream file;
    ASSERT_TRUE(file.Open(Ansi(wide).c_str(), false));
    // On the heap, because the adapter counts its references from one and the last Release below
    // ends it.
    auto* adapter = new FileIStream(file);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(adapter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)), S_OK);
    // Starts as a non-null value to show that a refused query clears the pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(adapter->QueryInterface(IID_IPersist, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 1234u);
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_TRUE(IsEqualGUID(stat.clsid, IID_IStream));
    EXPECT_NE(stat.mtime.dwLowDateTime | stat.mtime.dwHighDateTime, 0u);

    LARGE_INTEGER move;
    move.QuadPart = 1230;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[8];
    ULONG read = 99;
    // 1234 - 1230 leaves 4 bytes: a short read still succeeds, and the count tells how much came.
    EXPECT_EQ(stream->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 4u);
    // At the end nothing is read, which the adapter reports as a failure.
    EXPECT_EQ(stream->Read(buffer, 8, &read), HRESULT(0xFFFFFFFF));
    EXPECT_EQ(read, 0u);
    ULARGE_INTEGER size;
    size.QuadPart = 10;
    EXPECT_EQ(stream->SetSize(size), S_OK);
    // The stream stood at its end, yet this read gets bytes, so SetSize(10) has moved the position
    // back inside the 1234 bytes.
    EXPECT_EQ(stream->Read(buffer, 2, nullptr), S_OK);
    EXPECT_EQ(std::string(buffer, 2), "qq");
    IStream* clone = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);

    // Three references: the first, and the two queries; the byte stream stays.
    EXPECT_EQ(stream->Release(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(adapter->Release(), 0u);
    EXPECT_EQ(file.Seek(0, ByteStream::kFromStart), 0);
}

TEST(FileIStream, ReadOfAMemoryStreamPastItsEndFails) {
    const char data[] = "abc";
    MemoryByteStream memory(data, 3);
    // On the stack this time, so the test leaves its reference count alone.
    FileIStream adapter(memory);
    char buffer[4];
    ULONG read = 0;
    EXPECT_EQ(adapter.Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(adapter.Read(buffer, 4, &read), HRESULT(0xFFFFFFFF));
    STATSTG stat;
    EXPECT_EQ(adapter.Stat(&stat, STATFLAG_NONAME), S_OK);  // no file under it: no size
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
}

TEST(AcmWaveBuffer, HoldsTwoFormatsOfTheLargestSize) {
    AcmWaveBuffer buffer;
    EXPECT_GE(buffer.FormatSize(), sizeof(WAVEFORMATEX));
    buffer.SourceFormat()->wFormatTag = WAVE_FORMAT_PCM;
    buffer.TargetFormat()->nChannels = 2;
    // The source format still reads zero after the target was set: the two formats occupy
    // separate, initially zeroed memory.
    EXPECT_EQ(buffer.SourceFormat()->nChannels, 0);
    // Sample data is counted from zero, apart from the formats.
    EXPECT_EQ(buffer.Write("abc", 3), 3u);
    EXPECT_EQ(buffer.Size(), 3u);
}

}  // namespace
