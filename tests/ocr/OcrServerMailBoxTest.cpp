// The mailbox in one process: the block's bounds for both directions, the events' wait codes, a
// mailbox without its objects, and the client's send and receive on a reply signal left over or a
// read that fails.
#include "ocr/OcrServerMailBox.h"
#include "ocr/OcrServerClient.h"
#include "ocr/OcrServerMessages.h"

#include "support/ObjectPrefix.h"

#include "NamedObjects.h"
#include "SharedMemory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

using namespace quindle::ocrserver;

TEST(OcrServerMailBoxTest, WritesFitTheBlockAndReadsNeverPassItOrTheBuffer) {
    ScopedObjectPrefix scope;
    CFileMap map(CString(L"Box"), 0, kBlockBytes);
    ASSERT_TRUE(map.HasMapping() && map.HasMutex());
    // One byte more than the largest message, so the same vector serves the refused write, the
    // negative length and the longest write that succeeds.
    std::vector<uint8_t> big(kMaxMessageBytes + 1, 0x42);
    EXPECT_EQ(map.Write(static_cast<int>(kMaxMessageBytes + 1), big.data()), 0)
        << "one byte beyond the block";
    EXPECT_EQ(map.Write(-1, big.data()), 0);
    EXPECT_EQ(map.Write(static_cast<int>(kMaxMessageBytes), big.data()), 1);

    std::vector<uint8_t> buffer(kBlockBytes, 0);
    EXPECT_EQ(map.Read(static_cast<int>(buffer.size()), buffer.data()), static_cast<int>(kMaxMessageBytes));
    const uint8_t msg[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(map.Write(sizeof msg, msg), 1);
    // A short read takes nothing out of the block: all six bytes are still there for the full read
    // after it.
    EXPECT_EQ(map.Read(4, buffer.data()), 4) << "no more than the buffer takes";
    EXPECT_EQ(map.Read(static_cast<int>(buffer.size()), buffer.data()), 6);
    EXPECT_EQ(map.Read(0, buffer.data()), 0);

    // A length word beyond the block, as a broken peer might leave it.
    quindle::ipc::SharedMemory peer;
    ASSERT_TRUE(peer.Open("Box", 0));
    // The length word sits at offset 0, so this replaces the 6 with a value that is -16 as a
    // signed int. Read has to cap it at kMaxMessageBytes, or the copy would run off the block.
    Put32(peer.Data(), 0, 0xFFFFFFF0u);
    EXPECT_EQ(map.Read(static_cast<int>(buffer.size()), buffer.data()), static_cast<int>(kMaxMessageBytes));
}

TEST(OcrServerMailBoxTest, EventsSignalOnceAndAMailBoxWithoutItsObjectsFailsEveryStep) {
    ScopedObjectPrefix scope;
    CMailBox box(CString(L"Box"), 0, kBlockBytes);
    // The name is the box's own plus "ToServer", which makes this the event that Signal sets. It
    // resets itself: the first wait uses the signal up and the second times out.
    CEvent serverSide(FALSE, FALSE, L"BoxToServer");
    EXPECT_EQ(box.Wait(box.m_pToServer, 0), 0);
    EXPECT_EQ(box.Signal(), 1);
    EXPECT_EQ(serverSide.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(serverSide.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(box.WaitForReply(20), 0);
    CEvent clientSide(FALSE, FALSE, L"BoxToClient");
    clientSide.SetEvent();
    EXPECT_EQ(box.WaitForReply(0), 1);
    // The wait codes are 0 for a timeout, 1 for a signal and 3 when there is no event to wait on.
    EXPECT_EQ(box.Wait(nullptr, 0), 3);

    CMailBox broken(CString(L"bad/name"), 0, kBlockBytes);
    uint8_t b[8] = {};
    EXPECT_FALSE(broken.HasMapping());
    EXPECT_EQ(broken.Write(4, b), 0);
    EXPECT_EQ(broken.Read(8, b), -1);
    EXPECT_EQ(broken.Signal(), 0);
    EXPECT_EQ(broken.WaitForReply(0), 3);
}

TEST(OcrServerMailBoxTest, AKeptMutexOutlivesItsBlockObject) {
    ScopedObjectPrefix scope;
    const std::string lockFile =
        std::string(quindle::ipc::kNamedObjectDir) + quindle::ipc::PrefixedObjectName("KeptMutex") + ".lock";
    { CFileMap kept(CString(L"Kept"), 1, 64); }
    struct stat st {};
    EXPECT_EQ(stat(lockFile.c_str(), &st), 0) << "open until the process ends";
    { CFileMap dropped(CString(L"Dropped"), 0, 64); }
    // Only the kept mutex may leave a file under this prefix: the block of "Kept" goes with its
    // object, and "Dropped", made with 0, leaves neither block nor lock.
    const std::vector<std::string> left = NamedObjectFiles(scope.prefix());
    EXPECT_EQ(left, std::vector<std::string>{scope.prefix() + "KeptMutex.lock"});
}

TEST(OcrServerMailBoxTest, ASendDropsALateReplySignalAndAFailedReadIsNoReply) {
    {
        ScopedObjectPrefix scope;
        COCRClient64 client;
        ASSERT_TRUE(client.HoldsClientMutex());
        CEvent late(FALSE, FALSE, L"DrumvaleManagerToClient");
        late.SetEvent();
        const uint8_t request[8] = {23, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        // No server runs here, so a return of 1 means the request was written and signalled, not
        // answered. Send has to clear the reply event first, or the next wait would take the old
        // signal for this request's reply.
        ASSERT_EQ(client.Send(request, sizeof request), 1);
        EXPECT_EQ(client.m_mailBox.WaitForReply(0), 0) << "the signal before the request is gone";
    }
    {
        // The block mutex cannot be made (its lock file's place is taken by a folder): a reply signal
        // comes, but its read fails.
        ScopedObjectPrefix scope;
        // The folder must be in place before the client is constructed, since the mailbox makes
        // its mutex then.
        const std::string blocked = quindle::ipc::ObjectFilePath("DrumvaleManagerMutex", ".lock");
        ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
        {
            COCRClient64 client;
            ASSERT_FALSE(client.m_mailBox.HasMutex());
            CEvent reply(FALSE, FALSE, L"DrumvaleManagerToClient");
            reply.SetEvent();
            std::vector<uint8_t> buffer(kBlockBytes);
            int received = 0;
            // The wait succeeds on the signal set above, but Read returns -1 without the mutex.
            // Receive passes that on in the count and reports failure.
            EXPECT_EQ(client.Receive(buffer.data(), static_cast<int>(buffer.size()), &received), 0);
            EXPECT_EQ(received, -1);
        }
        rmdir(blocked.c_str());
    }
}
