#include "sngconv/channelbars.h"

#include "sngconv/conversion.h"
#include "sngconv/emitters.h"

namespace sngconv {

namespace {

// A note's event in a bar it sounds through, from the bar before to the next.
sngformat::EventBytes continuing(const NoteStart& note)
{
    return noteevent({sngformat::continued, sngformat::continued, databyte(note.key), databyte(note.velocity)});
}

// Makes room for one more element (growing by half, so that reserving
// costs amortised constant time), so that the push that follows cannot fail
// after other changes were made.
template <class T>
void roomforone(std::vector<T>& v)
{
    if (v.size() == v.capacity())
        v.reserve(v.size() + v.size() / 2 + 8);
}

} // namespace

std::int32_t ChannelBars::newopen()
{
    if (!freeopens_.empty()) {
        const std::int32_t at = freeopens_.back();
        freeopens_.pop_back();
        return at;
    }
    opens_.emplace_back();
    return static_cast<std::int32_t>(opens_.size() - 1);
}

std::int32_t ChannelBars::newpiece()
{
    if (freepieces_ >= 0) {
        const std::int32_t at = freepieces_;
        freepieces_ = pieces_[static_cast<std::size_t>(at)].next;
        return at;
    }
    pieces_.emplace_back();
    return static_cast<std::int32_t>(pieces_.size() - 1);
}

void ChannelBars::moveto(std::int16_t bar)
{
    TrackBuffer& t = track();
    growtrackto(*song_, channel_, int(bar) + 1);
    const std::int16_t from = static_cast<std::int16_t>(cursor_ + 1);
    const std::int16_t to = std::min<std::int16_t>(bar, static_cast<std::int16_t>(t.keptmeasures() - 1));
    cursor_ = bar;
    lay(from, to);
    leavebehind();
}

void ChannelBars::lay(std::int16_t from, std::int16_t to)
{
    if (from > to || order_.empty())
        return;
    TrackBuffer& t = track();
    // The notes that sound get their continuing events in the bars, in the
    // order of their starts; those are the notes that started before them
    // (a note that started in a measure no track can count comes last).
    dropstopped();
    std::size_t before = 0;
    while (before < order_.size() && opens_[std::size_t(order_[before])].note.bar < from)
        ++before;
    events_.resize(4 * before);
    for (std::size_t i = 0; i < before; ++i) {
        const sngformat::EventBytes event = continuing(opens_[std::size_t(order_[i])].note);
        std::copy(event.begin(), event.end(), events_.begin() + std::ptrdiff_t(4 * i));
    }
    for (std::int16_t b = from; b <= to && !events_.empty(); ++b) {
        const MeasureBlock* m = t.measure(b);
        if (!m)
            break;
        const std::uint32_t offset = m->length();
        if (!t.append(b, events_.data(), static_cast<std::uint32_t>(events_.size())))
            continue;
        for (std::size_t i = 0; i < before; ++i) {
            Open& open = opens_[std::size_t(order_[i])];
            const std::int32_t p = newpiece();
            pieces_[std::size_t(p)] = {b, offset + static_cast<std::uint32_t>(4 * i), -1};
            if (open.latest >= 0)
                pieces_[std::size_t(open.latest)].next = p;
            else
                open.later = p;
            open.latest = p;
        }
    }
}

// A channel's events come in the order of their starts and change only the
// bars from the cursor's previous bar on (a note stopped on the bar line
// ends there): the bars before go to the swap file a few at a time, in one
// write each, so that the whole song is not in memory at the end of the
// reading. A note's first event may still be completed there later; the bar
// is then read back.
void ChannelBars::leavebehind()
{
    const std::int16_t before = static_cast<std::int16_t>(cursor_ - 1);
    if (before - done_ < swapbatch)
        return;
    track().swapout(static_cast<std::size_t>(done_), static_cast<std::size_t>(before));
    done_ = before;
}

int ChannelBars::append(std::int16_t bar, const std::uint8_t* event)
{
    reach(bar);
    return track().append(bar, event, 4);
}

void ChannelBars::start(const NoteStart& note, bool place)
{
    TrackBuffer& t = track();
    std::int32_t first = -1;
    if (place) {
        reach(note.bar);
        growtrackto(*song_, channel_, int(note.bar) + 1);
    }
    if (const MeasureBlock* m = place ? t.measure(note.bar) : nullptr) {
        // Until its stop is known, the note goes on past its bar.
        const sngformat::EventBytes event =
            noteevent({note.pos, sngformat::continued, databyte(note.key), databyte(note.velocity)});
        const std::uint32_t offset = m->length();
        if (t.append(note.bar, event.data(), sngformat::eventsize))
            first = static_cast<std::int32_t>(offset);
    }
    std::vector<std::int32_t>& same = bykey_[note.key];
    roomforone(same);
    if (order_.size() >= 64 && order_.size() > 2 * sounding_)
        dropstopped();
    roomforone(order_);
    const std::int32_t at = newopen();
    opens_[std::size_t(at)] = {note, first, -1, -1, true, place};
    same.push_back(at);
    order_.push_back(at);
    ++sounding_;
}

void ChannelBars::dropstopped()
{
    std::size_t kept = 0;
    for (const std::int32_t at : order_) {
        if (opens_[std::size_t(at)].sounding)
            order_[kept++] = at;
        else
            freeopens_.push_back(at);
    }
    order_.resize(kept);
}

bool ChannelBars::stop(std::uint8_t key, std::int16_t track, const BarPlace& at, const BarLayout* layout)
{
    std::vector<std::int32_t>& same = bykey_[key];
    std::size_t best = same.size();
    bool owntrackseen = false;
    for (std::size_t i = 0; i < same.size(); ++i) {
        const NoteStart& note = opens_[std::size_t(same[i])].note;
        if (note.track == track)
            owntrackseen = true;
        else if (best < same.size() && owntrackseen)
            continue;
        // "Not later than" makes the last of several equal starts win.
        if (best == same.size() || note.time <= opens_[std::size_t(same[best])].note.time)
            best = i;
    }
    if (best == same.size())
        return false;
    const std::int32_t place = same[best];
    same.erase(same.begin() + std::ptrdiff_t(best));
    Open& open = opens_[std::size_t(place)];
    if (!open.placed || !layout) {
        open.sounding = false;
        --sounding_;
        return true;
    }

    // A note that ends on a bar line after its start bar ends with the bar
    // before: it does not reach into the next one.
    std::int64_t lastbar = at.bar;
    std::int32_t endpos = at.pos;
    if (endpos == 0 && lastbar > 0 && open.note.bar < measureindex(lastbar)) {
        lastbar -= 1;
        endpos = layout->length(lastbar);
    }
    const std::int16_t last = measureindex(lastbar);
    const std::int16_t end = static_cast<std::int16_t>(endpos);
    growtrackto(*song_, channel_, int(last) + 1);
    if (last == INT16_MAX && open.note.bar < INT16_MAX) {
        // No track can count the measure of the stop (the song says that
        // later measures are missing): the track gets every measure it
        // keeps, and the note goes on through all of them instead of ending
        // the track in a continuation. The bars that the cursor passed
        // while the track did not hold them get their continuing events now.
        const TrackBuffer& t = song_->tracks_[channel_];
        const std::int16_t held = t.keptmeasures();
        growtrackto(*song_, channel_, t.keeplimit());
        lay(held, std::min<std::int16_t>(cursor_, static_cast<std::int16_t>(t.keptmeasures() - 1)));
    }
    reach(last); // the note still sounds there
    open.sounding = false;
    --sounding_;
    if (open.first >= 0 && last == open.note.bar) {
        const sngformat::EventBytes event =
            noteevent({open.note.pos, end, databyte(open.note.key), databyte(open.note.velocity)});
        song_->tracks_[channel_].patch(open.note.bar, static_cast<std::uint32_t>(open.first), event.data());
    }
    settle(open, last, end);
    return true;
}

void ChannelBars::settlepieces(Open& open, std::int16_t lastbar, std::int16_t endpos)
{
    TrackBuffer& t = track();
    for (std::int32_t p = open.later; p >= 0;) {
        Piece& piece = pieces_[std::size_t(p)];
        if (piece.bar > lastbar) {
            t.cancel(piece.bar, piece.offset);
        } else if (piece.bar == lastbar && endpos != sngformat::continued) {
            const sngformat::EventBytes event =
                noteevent({sngformat::continued, endpos, databyte(open.note.key), databyte(open.note.velocity)});
            t.patch(piece.bar, piece.offset, event.data());
        }
        const std::int32_t next = piece.next;
        piece.next = freepieces_;
        freepieces_ = p;
        p = next;
    }
    open.later = open.latest = -1;
}

std::uint64_t ChannelBars::finish()
{
    std::uint64_t never = 0;
    for (const std::int32_t at : order_) {
        Open& open = opens_[std::size_t(at)];
        if (!open.sounding)
            continue;
        // One event in its first bar, which goes on past it.
        settle(open, open.note.bar, sngformat::continued);
        open.sounding = false;
        ++never;
    }
    sounding_ = 0;
    for (std::vector<std::int32_t>& same : bykey_)
        same.clear();
    track().compact();
    return never;
}

} // namespace sngconv
