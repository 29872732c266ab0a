/*  A sound card's controls without a kernel: an external ALSA control plugin whose playback
    volumes and switches are given one by one, in the shapes a USB interface's mixer takes.

    The values live in a state file shared by every process that opens the card, so a change made
    with amixer reaches the panel as a control event, as a kernel card's does. The poll descriptor
    is an inotify watch on that file. Removing the file makes the card vanish: calls fail with
    ENODEV and the descriptor reports an error.

        ctl.NAME { type pelvano  state "/abs/state"  name "Pelvano"  card 7  gate "/abs/gate"
                   controls [ "PCM|0|8|db|-9600|50|192"  "PCM|0|1|switch" ] }

    Each control is "name|index|channels|kind", and for a volume "|lowest|step|steps": `db` a
    volume with a dB scale (hundredths of a dB: the lowest step's value and each step's size),
    `dbmute` the same scale with its lowest step a mute, as many kernel drivers' are, `raw` a
    volume of that many steps without dB information, `switch` a playback switch. Elements of one
    name are told apart by their index, as the kernel's are. `card` is the index the card info
    reports (so that sysfs may hold a parent for it). The state file holds every control's
    channels in this order, one int each. While the optional `gate` is a FIFO that nobody holds
    open for writing, every opening of the card waits for a writer, as a slow card's takes long;
    without the file the card opens at once.
*/

#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#define MAX_CONTROLS 24
#define MAX_VALUES 96

/* The flag of a dB scale whose lowest step mutes (the kernel's SNDRV_CTL_TLVD_DB_SCALE_MUTE). */
static const unsigned int dbScaleMutes = 0x10000u;

enum kind
{
    dbVolume,
    dbVolumeMuting,
    rawVolume,
    playbackSwitch
};

struct control
{
    char name[44];
    int index, channels, steps, first;
    enum kind kind;
    unsigned int tlv[4];
};

struct card
{
    snd_ctl_ext_t ext;
    char* path;
    struct control controls[MAX_CONTROLS];
    int count, values;
    int known[MAX_VALUES];
    unsigned int pendingEvents; /* one bit per control */
};

static int readState (const struct card* card, int* state)
{
    int fd = open (card->path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return -ENODEV;

    const ssize_t size = (ssize_t) sizeof (int) * card->values;
    ssize_t got = pread (fd, state, (size_t) size, 0);
    close (fd);
    return got == size ? 0 : -ENODEV;
}

static int writeValues (const struct card* card, const int* values, int count, int first)
{
    int fd = open (card->path, O_WRONLY | O_CLOEXEC);

    if (fd < 0)
        return -ENODEV;

    const size_t size = sizeof (int) * (size_t) count;
    ssize_t written = pwrite (fd, values, size, (off_t) (sizeof (int) * (size_t) first));
    close (fd);
    return written == (ssize_t) size ? 0 : -ENODEV;
}

/* The user lost the card's device files (a seat switch takes the uaccess ACL away): the state
   file without its owner's write bit stands for that, as the tests run as root. */
static int isWritable (const struct card* card)
{
    struct stat status;
    return stat (card->path, &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

static const struct control* controlOf (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key)
{
    const struct card* card = ext->private_data;
    return key < (snd_ctl_ext_key_t) card->count ? &card->controls[key] : NULL;
}

static void elementNameOf (const struct control* control, char* name, size_t size)
{
    snprintf (name, size, "%s Playback %s", control->name, control->kind == playbackSwitch ? "Switch" : "Volume");
}

static int elementCount (snd_ctl_ext_t* ext)
{
    return ((const struct card*) ext->private_data)->count;
}

static int listElement (snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id)
{
    const struct control* control = controlOf (ext, offset);

    if (control == NULL)
        return -EINVAL;

    char name[64];
    elementNameOf (control, name, sizeof (name));
    snd_ctl_elem_id_set_interface (id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name (id, name);
    snd_ctl_elem_id_set_index (id, (unsigned int) control->index);
    return 0;
}

static snd_ctl_ext_key_t findElement (snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id)
{
    const struct card* card = ext->private_data;

    for (int i = 0; i < card->count; ++i)
    {
        char name[64];
        elementNameOf (&card->controls[i], name, sizeof (name));

        if (strcmp (name, snd_ctl_elem_id_get_name (id)) == 0 && (unsigned int) card->controls[i].index == snd_ctl_elem_id_get_index (id))
            return (snd_ctl_ext_key_t) i;
    }

    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int getAttribute (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* access, unsigned int* count)
{
    const struct control* control = controlOf (ext, key);

    if (control == NULL)
        return -EINVAL;

    *type = control->kind == playbackSwitch ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
    *access = SND_CTL_EXT_ACCESS_READWRITE;

    if (control->kind == dbVolume || control->kind == dbVolumeMuting)
        *access |= SND_CTL_EXT_ACCESS_TLV_READ | SND_CTL_EXT_ACCESS_TLV_CALLBACK;

    *count = (unsigned int) control->channels;
    return 0;
}

static int getIntegerInfo (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* minimum, long* maximum, long* step)
{
    const struct control* control = controlOf (ext, key);

    if (control == NULL)
        return -EINVAL;

    *minimum = 0;
    *maximum = control->kind == playbackSwitch ? 1 : control->steps;
    *step = 1;
    return 0;
}

static int readTlv (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int writing, unsigned int numid, unsigned int* tlv, unsigned int size)
{
    (void) numid;
    const struct control* control = controlOf (ext, key);

    if (control == NULL || writing)
        return -ENXIO;

    if (size < sizeof (control->tlv))
        return -ENOMEM;

    memcpy (tlv, control->tlv, sizeof (control->tlv));
    return 0;
}

static int readInteger (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    struct card* card = ext->private_data;
    const struct control* control = controlOf (ext, key);
    int state[MAX_VALUES];

    if (control == NULL || readState (card, state) < 0)
        return -ENODEV;

    for (int i = 0; i < control->channels; ++i)
        value[i] = state[control->first + i];

    return 0;
}

static int clampStep (const struct control* control, long value)
{
    const int highest = control->kind == playbackSwitch ? 1 : control->steps;
    return value < 0 ? 0 : value > highest ? highest
                                           : (int) value;
}

static int writeInteger (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    struct card* card = ext->private_data;
    const struct control* control = controlOf (ext, key);
    int state[MAX_VALUES];

    if (control == NULL || readState (card, state) < 0)
        return -ENODEV;

    if (! isWritable (card))
        return -EACCES;

    int values[MAX_VALUES];
    int changed = 0;

    for (int i = 0; i < control->channels; ++i)
    {
        values[i] = clampStep (control, value[i]);
        changed |= values[i] != state[control->first + i];
        card->known[control->first + i] = values[i];
    }

    if (! changed)
        return 0;

    return writeValues (card, values, control->channels, control->first) < 0 ? -ENODEV : 1;
}

static void subscribeEvents (snd_ctl_ext_t* ext, int subscribe)
{
    (void) ext;
    (void) subscribe;
}

/* Compares the file with what this process last saw and queues an event per changed control. */
static void collectChanges (struct card* card)
{
    char buffer[4096];

    while (read (card->ext.poll_fd, buffer, sizeof (buffer)) > 0)
    {
    }

    int now[MAX_VALUES];

    if (readState (card, now) < 0)
        return;

    for (int k = 0; k < card->count; ++k)
        for (int i = 0; i < card->controls[k].channels; ++i)
            if (now[card->controls[k].first + i] != card->known[card->controls[k].first + i])
                card->pendingEvents |= 1u << k;

    memcpy (card->known, now, sizeof (int) * (size_t) card->values);
}

static int readEvent (snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* eventMask)
{
    struct card* card = ext->private_data;

    if (access (card->path, F_OK) != 0)
        return -ENODEV;

    if (card->pendingEvents == 0)
        collectChanges (card);

    for (int key = 0; key < card->count; ++key)
    {
        if ((card->pendingEvents & (1u << key)) == 0)
            continue;

        card->pendingEvents &= ~(1u << key);
        listElement (ext, (unsigned int) key, id);
        *eventMask = SND_CTL_EVENT_MASK_VALUE;
        return 1;
    }

    return -EAGAIN;
}

static int pollRevents (snd_ctl_ext_t* ext, struct pollfd* descriptors, unsigned int count, unsigned short* revents)
{
    const struct card* card = ext->private_data;
    *revents = 0;

    for (unsigned int i = 0; i < count; ++i)
        *revents |= descriptors[i].revents;

    if (access (card->path, F_OK) != 0)
        *revents |= POLLERR;

    return 0;
}

static void freeCard (struct card* card)
{
    free (card->path);
    free (card);
}

static void closeCard (snd_ctl_ext_t* ext)
{
    close (ext->poll_fd);
    freeCard (ext->private_data);
}

static const snd_ctl_ext_callback_t callbacks = {
    .close = closeCard,
    .elem_count = elementCount,
    .elem_list = listElement,
    .find_elem = findElement,
    .get_attribute = getAttribute,
    .get_integer_info = getIntegerInfo,
    .read_integer = readInteger,
    .write_integer = writeInteger,
    .subscribe_events = subscribeEvents,
    .read_event = readEvent,
    .poll_revents = pollRevents,
};

static int readNumber (snd_config_t* node, long* value)
{
    if (snd_config_get_integer (node, value) == 0)
        return 0;

    const char* text = NULL;

    if (snd_config_get_string (node, &text) < 0)
        return -EINVAL;

    *value = strtol (text, NULL, 10);
    return 0;
}

static int parseKind (const char* text, enum kind* kind)
{
    static const char* const names[] = { "db", "dbmute", "raw", "switch" };

    for (int i = 0; i < 4; ++i)
    {
        if (strcmp (text, names[i]) == 0)
        {
            *kind = (enum kind) i;
            return 0;
        }
    }

    return -EINVAL;
}

static int parseControl (const char* text, struct control* control)
{
    char kind[16] = "";
    long lowest = 0, step = 0, steps = 1;
    const int fields = sscanf (text, "%43[^|]|%d|%d|%15[^|]|%ld|%ld|%ld", control->name, &control->index, &control->channels, kind, &lowest, &step, &steps);

    if (fields < 4 || parseKind (kind, &control->kind) < 0 || control->channels < 1 || control->index < 0)
        return -EINVAL;

    const int isVolume = control->kind != playbackSwitch;

    if (isVolume && (fields != 7 || steps < 1))
        return -EINVAL;

    control->steps = isVolume ? (int) steps : 1;
    control->tlv[0] = SND_CTL_TLVT_DB_SCALE;
    control->tlv[1] = 2 * sizeof (unsigned int);
    control->tlv[2] = (unsigned int) lowest;
    control->tlv[3] = (unsigned int) step | (control->kind == dbVolumeMuting ? dbScaleMutes : 0u);
    return 0;
}

static int readControls (snd_config_t* node, struct card* card)
{
    snd_config_iterator_t i, next;

    snd_config_for_each (i, next, node)
    {
        const char* text = NULL;

        if (card->count == MAX_CONTROLS || snd_config_get_string (snd_config_iterator_entry (i), &text) < 0)
            return -EINVAL;

        struct control* control = &card->controls[card->count];

        if (parseControl (text, control) < 0 || card->values + control->channels > MAX_VALUES)
            return -EINVAL;

        control->first = card->values;
        card->values += control->channels;
        ++card->count;
    }

    return card->count > 0 ? 0 : -EINVAL;
}

struct settings
{
    const char *path, *name, *gate;
    long card;
};

static void passGate (const char* gate)
{
    if (gate == NULL)
        return;

    // Straight to the kernel: umockdev's preload holds a lock of its own across each open() it
    // sees, and a wait inside it would stop every other open of the process.
    const int fd = (int) syscall (SYS_openat, AT_FDCWD, gate, O_RDONLY | O_CLOEXEC);

    if (fd >= 0)
        close (fd);
}

static int readSettings (snd_config_t* conf, struct settings* settings, struct card* card)
{
    snd_config_iterator_t i, next;

    snd_config_for_each (i, next, conf)
    {
        snd_config_t* node = snd_config_iterator_entry (i);
        const char* key = NULL;

        if (snd_config_get_id (node, &key) < 0)
            continue;

        if (strcmp (key, "comment") == 0 || strcmp (key, "type") == 0 || strcmp (key, "hint") == 0)
            continue;

        int err = 0;

        if (strcmp (key, "state") == 0)
            err = snd_config_get_string (node, &settings->path);
        else if (strcmp (key, "name") == 0)
            err = snd_config_get_string (node, &settings->name);
        else if (strcmp (key, "gate") == 0)
            err = snd_config_get_string (node, &settings->gate);
        else if (strcmp (key, "card") == 0)
            err = readNumber (node, &settings->card);
        else if (strcmp (key, "controls") == 0)
            err = readControls (node, card);
        else
            err = -EINVAL;

        if (err < 0)
            return -EINVAL;
    }

    return settings->path != NULL && card->count > 0 ? 0 : -EINVAL;
}

SND_CTL_PLUGIN_DEFINE_FUNC (pelvano)
{
    (void) root;
    struct settings settings = { NULL, "Pelvano", NULL, -1 };
    struct card* card = calloc (1, sizeof (*card));

    if (card == NULL)
        return -ENOMEM;

    if (readSettings (conf, &settings, card) < 0)
    {
        free (card);
        return -EINVAL;
    }

    passGate (settings.gate);
    card->path = strdup (settings.path);

    if (readState (card, card->known) < 0)
    {
        freeCard (card);
        return -ENODEV;
    }

    card->ext.version = SND_CTL_EXT_VERSION;
    card->ext.card_idx = (int) settings.card;
    strncpy (card->ext.id, settings.name, sizeof (card->ext.id) - 1);
    strncpy (card->ext.driver, "pelvano-rig", sizeof (card->ext.driver) - 1);
    strncpy (card->ext.name, settings.name, sizeof (card->ext.name) - 1);
    snprintf (card->ext.longname, sizeof (card->ext.longname), "%s (test card)", settings.name);
    strncpy (card->ext.mixername, settings.name, sizeof (card->ext.mixername) - 1);
    card->ext.callback = &callbacks;
    card->ext.private_data = card;
    card->ext.tlv.c = readTlv;
    card->ext.poll_fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    if (card->ext.poll_fd < 0 || inotify_add_watch (card->ext.poll_fd, card->path, IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF) < 0)
    {
        if (card->ext.poll_fd >= 0)
            close (card->ext.poll_fd);

        freeCard (card);
        return -ENODEV;
    }

    const int err = snd_ctl_ext_create (&card->ext, name, mode);

    if (err < 0)
    {
        closeCard (&card->ext);
        return err;
    }

    *handlep = card->ext.handle;
    return 0;
}

SND_CTL_PLUGIN_SYMBOL (pelvano);
