#include "SharedMemoryLeftovers.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <functional>

namespace
{
/** Calls back with the id of every segment the creator made that is not yet marked for removal. */
void forEachSegmentLeftBy (pid_t creator, const std::function<void (int)>& visit)
{
    shm_info table {};
    const auto highestIndex = ::shmctl (0, SHM_INFO, reinterpret_cast<shmid_ds*> (&table));

    for (int index = 0; index <= highestIndex; ++index)
    {
        shmid_ds segment {};
        const auto id = ::shmctl (index, SHM_STAT, &segment);

        if (id >= 0 && segment.shm_cpid == creator && (segment.shm_perm.mode & SHM_DEST) == 0)
            visit (id);
    }
}
} // namespace

int countSharedMemoryLeftBy (pid_t creator)
{
    int count = 0;
    forEachSegmentLeftBy (creator, [&count] (int)
                          { ++count; });
    return count;
}

void removeSharedMemoryLeftBy (pid_t creator)
{
    forEachSegmentLeftBy (creator, [] (int id)
                          { ::shmctl (id, IPC_RMID, nullptr); });
}
