/*  A sound card's controls without a kernel: an external ALSA control plugin with one playback
    volume of several channels in dB and one playback switch, as a USB interface's mixer has.

    The values live in a state file shared by every process that opens the card, so a change made
    with amixer reaches the panel as a control event, as a kernel card's does. The poll descriptor
    is an inotify watch on that file. Removing the file makes the card vanish: calls fail with
    ENODEV and the descriptor reports an error.

        ctl.NAME { type pelvano  state "/abs/state"  name "Pelvano"  card 7  channels 8
                   min_db -9600  step_db 50  steps 192  per_output false  lowest_mutes false  volume true }

    `card` is the index the card info reports (so that sysfs may hold a parent for it), the dB
    figures are hundredths of a dB, `per_output true` gives one mono volume control per output
    channel in place of the one with all channels, and `lowest_mutes true` makes the lowest step
    of the scale a mute, as many kernel drivers' scales are. `volume false` leaves the volume out:
    the card has its switch only, as a card whose volume the sound server applies in software.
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
#include <unistd.h>

#define MAX_CHANNELS 8

/* The flag of a dB scale whose lowest step mutes (the kernel's SNDRV_CTL_TLVD_DB_SCALE_MUTE). */
static const unsigned int dbScaleMutes = 0x10000u;

/* The state file: the volume steps of every channel, then the switch. */
struct state
{
    int volumes[MAX_CHANNELS];
    int on;
};

struct card
{
    snd_ctl_ext_t ext;
    char* path;
    int channels, perOutput, steps, hasVolume;
    unsigned int tlv[4];
    struct state known;
    unsigned int pendingEvents; /* one bit per element */
};

enum
{
    switchKey = MAX_CHANNELS
};

static int readState (const struct card* card, struct state* state)
{
    int fd = open (card->path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return -ENODEV;

    ssize_t got = pread (fd, state, sizeof (*state), 0);
    close (fd);
    return got == (ssize_t) sizeof (*state) ? 0 : -ENODEV;
}

static int writeBytes (const struct card* card, const void* bytes, size_t size, off_t offset)
{
    int fd = open (card->path, O_WRONLY | O_CLOEXEC);

    if (fd < 0)
        return -ENODEV;

    ssize_t written = pwrite (fd, bytes, size, offset);
    close (fd);
    return written == (ssize_t) size ? 0 : -ENODEV;
}

static int volumeElements (const struct card* card)
{
    if (! card->hasVolume)
        return 0;

    return card->perOutput ? card->channels : 1;
}

static int elementCount (snd_ctl_ext_t* ext)
{
    return volumeElements (ext->private_data) + 1;
}

static int listElement (snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id)
{
    const struct card* card = ext->private_data;
    snd_ctl_elem_id_set_interface (id, SND_CTL_ELEM_IFACE_MIXER);

    if (offset < (unsigned int) volumeElements (card))
    {
        snd_ctl_elem_id_set_name (id, "PCM Playback Volume");
        snd_ctl_elem_id_set_index (id, offset);
    }
    else
    {
        snd_ctl_elem_id_set_name (id, "PCM Playback Switch");
    }

    return 0;
}

static snd_ctl_ext_key_t findElement (snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id)
{
    const struct card* card = ext->private_data;
    const char* name = snd_ctl_elem_id_get_name (id);
    const unsigned int index = snd_ctl_elem_id_get_index (id);

    if (strcmp (name, "PCM Playback Volume") == 0 && index < (unsigned int) volumeElements (card))
        return index;

    if (strcmp (name, "PCM Playback Switch") == 0 && index == 0)
        return switchKey;

    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int getAttribute (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* access, unsigned int* count)
{
    const struct card* card = ext->private_data;

    if (key == switchKey)
    {
        *type = SND_CTL_ELEM_TYPE_BOOLEAN;
        *access = SND_CTL_EXT_ACCESS_READWRITE;
        *count = 1;
        return 0;
    }

    *type = SND_CTL_ELEM_TYPE_INTEGER;
    *access = SND_CTL_EXT_ACCESS_READWRITE | SND_CTL_EXT_ACCESS_TLV_READ;
    *count = card->perOutput ? 1 : (unsigned int) card->channels;
    return 0;
}

static int getIntegerInfo (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* minimum, long* maximum, long* step)
{
    const struct card* card = ext->private_data;
    *minimum = 0;
    *maximum = key == switchKey ? 1 : card->steps;
    *step = 1;
    return 0;
}

static int readInteger (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    struct card* card = ext->private_data;
    struct state state;

    if (readState (card, &state) < 0)
        return -ENODEV;

    if (key == switchKey)
        value[0] = state.on;
    else if (card->perOutput)
        value[0] = state.volumes[key];
    else
        for (int i = 0; i < card->channels; ++i)
            value[i] = state.volumes[i];

    return 0;
}

static int clampStep (const struct card* card, long value)
{
    return value < 0 ? 0 : value > card->steps ? card->steps
                                               : (int) value;
}

static int writeInteger (snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    struct card* card = ext->private_data;
    struct state state;

    if (readState (card, &state) < 0)
        return -ENODEV;

    if (key == switchKey)
    {
        const int on = value[0] != 0;

        if (on == state.on)
            return 0;

        card->known.on = on;
        return writeBytes (card, &on, sizeof (on), offsetof (struct state, on)) < 0 ? -ENODEV : 1;
    }

    const int first = card->perOutput ? (int) key : 0;
    const int count = card->perOutput ? 1 : card->channels;
    int volumes[MAX_CHANNELS];
    int changed = 0;

    for (int i = 0; i < count; ++i)
    {
        volumes[i] = clampStep (card, value[i]);
        changed |= volumes[i] != state.volumes[first + i];
        card->known.volumes[first + i] = volumes[i];
    }

    if (! changed)
        return 0;

    return writeBytes (card, volumes, sizeof (int) * (size_t) count, (off_t) (sizeof (int) * (size_t) first)) < 0 ? -ENODEV : 1;
}

static void subscribeEvents (snd_ctl_ext_t* ext, int subscribe)
{
    (void) ext;
    (void) subscribe;
}

/* Compares the file with what this process last saw and queues an event per changed element. */
static void collectChanges (struct card* card)
{
    char buffer[4096];

    while (read (card->ext.poll_fd, buffer, sizeof (buffer)) > 0)
    {
    }

    struct state now;

    if (readState (card, &now) < 0)
        return;

    for (int i = 0; i < card->channels; ++i)
        if (now.volumes[i] != card->known.volumes[i])
            card->pendingEvents |= 1u << (card->perOutput ? i : 0);

    if (now.on != card->known.on)
        card->pendingEvents |= 1u << switchKey;

    card->known = now;
}

static int readEvent (snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* eventMask)
{
    struct card* card = ext->private_data;

    if (access (card->path, F_OK) != 0)
        return -ENODEV;

    if (card->pendingEvents == 0)
        collectChanges (card);

    for (unsigned int key = 0; key <= switchKey; ++key)
    {
        if ((card->pendingEvents & (1u << key)) == 0)
            continue;

        card->pendingEvents &= ~(1u << key);
        listElement (ext, key == switchKey ? (unsigned int) volumeElements (card) : key, id);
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

static void closeCard (snd_ctl_ext_t* ext)
{
    struct card* card = ext->private_data;
    close (ext->poll_fd);
    free (card->path);
    free (card);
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

    *value = strcmp (text, "true") == 0 ? 1 : strcmp (text, "false") == 0 ? 0
                                                                          : strtol (text, NULL, 10);
    return 0;
}

struct settings
{
    const char *path, *name;
    long card, channels, minimumDb, stepDb, steps, perOutput, lowestMutes, volume;
};

static int readSettings (snd_config_t* conf, struct settings* settings)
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
        else if (strcmp (key, "card") == 0)
            err = readNumber (node, &settings->card);
        else if (strcmp (key, "channels") == 0)
            err = readNumber (node, &settings->channels);
        else if (strcmp (key, "min_db") == 0)
            err = readNumber (node, &settings->minimumDb);
        else if (strcmp (key, "step_db") == 0)
            err = readNumber (node, &settings->stepDb);
        else if (strcmp (key, "steps") == 0)
            err = readNumber (node, &settings->steps);
        else if (strcmp (key, "per_output") == 0)
            err = readNumber (node, &settings->perOutput);
        else if (strcmp (key, "volume") == 0)
            err = readNumber (node, &settings->volume);
        else if (strcmp (key, "lowest_mutes") == 0)
            err = readNumber (node, &settings->lowestMutes);
        else
            err = -EINVAL;

        if (err < 0)
            return -EINVAL;
    }

    return settings->path != NULL && settings->channels > 0 && settings->channels <= MAX_CHANNELS && settings->steps > 0 ? 0 : -EINVAL;
}

SND_CTL_PLUGIN_DEFINE_FUNC (pelvano)
{
    (void) root;
    struct settings settings = { NULL, "Pelvano", -1, MAX_CHANNELS, -9600, 50, 192, 0, 0, 1 };

    if (readSettings (conf, &settings) < 0)
        return -EINVAL;

    struct card* card = calloc (1, sizeof (*card));

    if (card == NULL)
        return -ENOMEM;

    card->path = strdup (settings.path);
    card->channels = (int) settings.channels;
    card->steps = (int) settings.steps;
    card->perOutput = settings.perOutput != 0;
    card->hasVolume = settings.volume != 0;
    card->tlv[0] = SND_CTL_TLVT_DB_SCALE;
    card->tlv[1] = 2 * sizeof (unsigned int);
    card->tlv[2] = (unsigned int) settings.minimumDb;
    card->tlv[3] = (unsigned int) settings.stepDb | (settings.lowestMutes ? dbScaleMutes : 0u);

    if (readState (card, &card->known) < 0)
    {
        free (card->path);
        free (card);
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
    card->ext.tlv.p = card->tlv;
    card->ext.poll_fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    if (card->ext.poll_fd < 0 || inotify_add_watch (card->ext.poll_fd, card->path, IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF) < 0)
    {
        if (card->ext.poll_fd >= 0)
            close (card->ext.poll_fd);

        free (card->path);
        free (card);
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
