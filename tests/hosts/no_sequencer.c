/* An ALSA sequencer with nothing behind it, preloaded (LD_PRELOAD) into a host that will not start its
 * audio engine without a sequencer, on machines whose kernel has none (no /dev/snd/seq).
 *
 * The calls that would reach the device answer as an empty sequencer does: a client with no peers, ports
 * and queues that exist, no events ever coming in (its poll descriptor is a pipe nobody writes to), and
 * events going out to no one. The calls on the library's own records (the *_info_*, *_sizeof, ... calls)
 * stay libasound's. */

#include <alsa/asoundlib.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

struct no_sequencer
{
    int pipe_fds[2];
    int next_port;
    int next_queue;
};

static struct no_sequencer* of (snd_seq_t* seq)
{
    return (struct no_sequencer*) seq;
}

int snd_seq_open (snd_seq_t** seq, const char* name, int streams, int mode)
{
    (void) name, (void) streams, (void) mode;
    struct no_sequencer* s = calloc (1, sizeof *s);
    if (s == NULL)
        return -ENOMEM;
    if (pipe (s->pipe_fds) != 0)
    {
        free (s);
        return -errno;
    }
    *seq = (snd_seq_t*) s;
    return 0;
}

int snd_seq_close (snd_seq_t* seq)
{
    close (of (seq)->pipe_fds[0]);
    close (of (seq)->pipe_fds[1]);
    free (of (seq));
    return 0;
}

int snd_seq_client_id (snd_seq_t* seq) { (void) seq; return 128; }
int snd_seq_set_client_name (snd_seq_t* seq, const char* name) { (void) seq, (void) name; return 0; }

int snd_seq_create_simple_port (snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type)
{
    (void) name, (void) caps, (void) type;
    return of (seq)->next_port++;
}
int snd_seq_delete_simple_port (snd_seq_t* seq, int port) { (void) seq, (void) port; return 0; }
int snd_seq_get_port_info (snd_seq_t* seq, int port, snd_seq_port_info_t* info) { (void) seq, (void) port, (void) info; return 0; }
int snd_seq_set_port_info (snd_seq_t* seq, int port, snd_seq_port_info_t* info) { (void) seq, (void) port, (void) info; return 0; }

/* No other clients, ports or subscribers. */
int snd_seq_get_any_client_info (snd_seq_t* seq, int client, snd_seq_client_info_t* info) { (void) seq, (void) client, (void) info; return -ENOENT; }
int snd_seq_get_any_port_info (snd_seq_t* seq, int client, int port, snd_seq_port_info_t* info) { (void) seq, (void) client, (void) port, (void) info; return -ENOENT; }
int snd_seq_query_next_client (snd_seq_t* seq, snd_seq_client_info_t* info) { (void) seq, (void) info; return -ENOENT; }
int snd_seq_query_next_port (snd_seq_t* seq, snd_seq_port_info_t* info) { (void) seq, (void) info; return -ENOENT; }
int snd_seq_query_port_subscribers (snd_seq_t* seq, snd_seq_query_subscribe_t* query) { (void) seq, (void) query; return -ENOENT; }
int snd_seq_subscribe_port (snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void) seq, (void) sub; return 0; }
int snd_seq_unsubscribe_port (snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void) seq, (void) sub; return 0; }

int snd_seq_alloc_queue (snd_seq_t* seq) { return of (seq)->next_queue++; }
int snd_seq_free_queue (snd_seq_t* seq, int q) { (void) seq, (void) q; return 0; }
int snd_seq_control_queue (snd_seq_t* seq, int q, int type, int value, snd_seq_event_t* ev) { (void) seq, (void) q, (void) type, (void) value, (void) ev; return 0; }
int snd_seq_get_queue_status (snd_seq_t* seq, int q, snd_seq_queue_status_t* status) { (void) seq, (void) q, (void) status; return 0; }
int snd_seq_get_queue_tempo (snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo) { (void) seq, (void) q, (void) tempo; return 0; }
int snd_seq_set_queue_tempo (snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo) { (void) seq, (void) q, (void) tempo; return 0; }
int snd_seq_set_queue_timer (snd_seq_t* seq, int q, snd_seq_queue_timer_t* timer) { (void) seq, (void) q, (void) timer; return 0; }

/* Nothing comes in; what goes out goes nowhere. */
int snd_seq_poll_descriptors_count (snd_seq_t* seq, short events) { (void) seq, (void) events; return 1; }
int snd_seq_poll_descriptors (snd_seq_t* seq, struct pollfd* pfds, unsigned int space, short events)
{
    (void) events;
    if (space < 1)
        return 0;
    pfds[0].fd = of (seq)->pipe_fds[0];
    pfds[0].events = POLLIN;
    pfds[0].revents = 0;
    return 1;
}
int snd_seq_event_input (snd_seq_t* seq, snd_seq_event_t** ev) { (void) seq; *ev = NULL; return -EAGAIN; }
int snd_seq_event_input_pending (snd_seq_t* seq, int fetch) { (void) seq, (void) fetch; return 0; }
int snd_seq_event_output (snd_seq_t* seq, snd_seq_event_t* ev) { (void) seq, (void) ev; return 0; }
int snd_seq_event_output_direct (snd_seq_t* seq, snd_seq_event_t* ev) { (void) seq, (void) ev; return 0; }
int snd_seq_drain_output (snd_seq_t* seq) { (void) seq; return 0; }
int snd_seq_drop_input (snd_seq_t* seq) { (void) seq; return 0; }
int snd_seq_drop_output (snd_seq_t* seq) { (void) seq; return 0; }
int snd_seq_remove_events (snd_seq_t* seq, snd_seq_remove_events_t* rmp) { (void) seq, (void) rmp; return 0; }
