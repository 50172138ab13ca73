// The MP4 module: MP4 through libavformat, H.264 through libavcodec's
// libx264 encoder and RGB to 4:2:0 YUV through libswscale, behind the table
// of mp4_module.h. Frames carry their index as the time stamp in a time base
// of one frame, so the file plays at a steady rate.
#include "imageio/mp4_module.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "imageio/safe_write.h"

struct Mp4Video {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;      // the YUV frame handed to the encoder
  AVPacket* packet = nullptr;
  SwsContext* convert = nullptr;
  int width = 0, height = 0;     // the pictures added
  int frames = 0;
  Mp4Settings settings;
  std::string temporary;         // the file being written
};

// FFmpeg's reason for an error code, as a Failure.
static bool fail_av(Failure* why, const char* step, int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(error, text, sizeof text);
  return fail(why, "%s: %s", step, text);
}

static int even(int side) { return side + side % 2; }

// H.264 at the settings, in the file's time base of one frame; baseline
// decoders in phones and browsers take the High profile and 4:2:0.
static bool open_encoder(Mp4Video* v, const Mp4Settings& settings, Failure* why) {
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  if (!x264) return fail(why, "this FFmpeg has no H.264 encoder (libx264)");
  v->codec = avcodec_alloc_context3(x264);
  if (!v->codec) return fail(why, "out of memory for the H.264 encoder");
  const AVRational rate = av_d2q(settings.fps, 100000);
  v->codec->width = even(v->width);
  v->codec->height = even(v->height);
  v->codec->pix_fmt = AV_PIX_FMT_YUV420P;
  v->codec->framerate = rate;
  v->codec->time_base = av_inv_q(rate);
  if (v->format->oformat->flags & AVFMT_GLOBALHEADER)
    v->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(v->codec->priv_data, "preset", settings.preset, 0);
  av_opt_set_int(v->codec->priv_data, "crf", settings.crf, 0);
  const int opened = avcodec_open2(v->codec, x264, nullptr);
  if (opened < 0) return fail_av(why, "the H.264 encoder could not start", opened);
  return true;
}

static bool open_stream(Mp4Video* v, Failure* why) {
  v->stream = avformat_new_stream(v->format, nullptr);
  if (!v->stream) return fail(why, "out of memory for the MP4 file");
  v->stream->time_base = v->codec->time_base;
  v->stream->avg_frame_rate = v->codec->framerate;
  const int copied = avcodec_parameters_from_context(v->stream->codecpar, v->codec);
  if (copied < 0) return fail_av(why, "the MP4 stream could not be set up", copied);
  return true;
}

// The working frame, black so that a padding row or column stays black.
static bool open_frame(Mp4Video* v, Failure* why) {
  v->frame = av_frame_alloc();
  v->packet = av_packet_alloc();
  if (!v->frame || !v->packet) return fail(why, "out of memory for the H.264 encoder");
  v->frame->format = AV_PIX_FMT_YUV420P;
  v->frame->width = v->codec->width;
  v->frame->height = v->codec->height;
  if (av_frame_get_buffer(v->frame, 0) < 0) return fail(why, "out of memory for a frame");
  const std::ptrdiff_t lines[4] = {v->frame->linesize[0], v->frame->linesize[1],
                                   v->frame->linesize[2], 0};
  av_image_fill_black(v->frame->data, lines, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                      v->frame->width, v->frame->height);
  v->convert = sws_getContext(v->width, v->height, AV_PIX_FMT_RGB24, v->width, v->height,
                              AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr,
                              nullptr);
  if (!v->convert) return fail(why, "out of memory for the colour conversion");
  return true;
}

// The file, opened for the muxer, with the index at the front (faststart)
// so that a browser plays it before it has it all.
static bool open_file(Mp4Video* v, Failure* why) {
  // The muxer opens the file again by this name to move the index forward.
  av_freep(&v->format->url);
  v->format->url = av_strdup(v->temporary.c_str());
  if (!v->format->url) return fail(why, "out of memory for the MP4 file");
  const int opened = avio_open(&v->format->pb, v->temporary.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) return fail_av(why, "can't write the file", opened);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = avformat_write_header(v->format, &options);
  av_dict_free(&options);
  if (written < 0) return fail_av(why, "can't write the file", written);
  return true;
}

// The encoder, the muxer and the file header, set up by the thread that
// adds the first frame: the encoder's own threads are made then, and take
// that thread's priority rather than the caller of open_mp4_video's.
static bool start_encoding(Mp4Video* v, Failure* why) {
  const int made = avformat_alloc_output_context2(&v->format, nullptr, "mp4", nullptr);
  if (made < 0) return fail_av(why, "the MP4 file could not be set up", made);
  return open_encoder(v, v->settings, why) && open_stream(v, why) && open_frame(v, why) &&
         open_file(v, why);
}

static bool open_video(const char* near, int width, int height, const Mp4Settings& settings,
                       Mp4Video** video, Failure* why) {
  *video = nullptr;
  if (!picture_size_fits(width, height, 3, why)) return false;
  // FFmpeg's libraries say what goes wrong through their results; their
  // log would be lines on standard error that nobody asked for.
  av_log_set_level(AV_LOG_QUIET);
  if (!avcodec_find_encoder_by_name("libx264"))
    return fail(why, "this FFmpeg has no H.264 encoder (libx264)");
  Mp4Video* v = new Mp4Video;
  v->width = width;
  v->height = height;
  v->settings = settings;
  if (!create_beside(near, &v->temporary, why)) {
    delete v;
    return false;
  }
  *video = v;
  return true;
}

// Hands what the encoder has ready to the muxer.
static bool drain_packets(Mp4Video* v, Failure* why) {
  for (;;) {
    const int got = avcodec_receive_packet(v->codec, v->packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return fail_av(why, "a frame could not be encoded", got);
    av_packet_rescale_ts(v->packet, v->codec->time_base, v->stream->time_base);
    v->packet->stream_index = v->stream->index;
    const int written = av_interleaved_write_frame(v->format, v->packet);
    if (written < 0) return fail_av(why, "can't write the file", written);
  }
}

// The picture's rows are bottom first; the frame's top first: the source is
// handed over from its last row with a negative stride.
static bool add_frame(Mp4Video* v, const Picture& picture, Failure* why) {
  if (!v->format && !start_encoding(v, why)) return false;
  if (av_frame_make_writable(v->frame) < 0) return fail(why, "out of memory for a frame");
  const std::uint8_t* rows[1] = {picture.row(picture.height - 1)};
  const int strides[1] = {-picture.row_bytes()};
  sws_scale(v->convert, rows, strides, 0, v->height, v->frame->data, v->frame->linesize);
  v->frame->pts = v->frames;
  const int sent = avcodec_send_frame(v->codec, v->frame);
  if (sent < 0) return fail_av(why, "a frame could not be encoded", sent);
  ++v->frames;
  return drain_packets(v, why);
}

static bool complete_file(Mp4Video* v, Failure* why) {
  if (v->frames == 0) return fail(why, "no frames to write");
  const int flushed = avcodec_send_frame(v->codec, nullptr);
  if (flushed < 0) return fail_av(why, "a frame could not be encoded", flushed);
  if (!drain_packets(v, why)) return false;
  const int ended = av_write_trailer(v->format);
  if (ended < 0) return fail_av(why, "can't write the file", ended);
  const int closed = avio_closep(&v->format->pb);
  if (closed < 0) return fail_av(why, "can't write the file", closed);
  return true;
}

static void abort_video(Mp4Video* v) {
  if (!v) return;
  if (v->format && v->format->pb) avio_closep(&v->format->pb);
  if (!v->temporary.empty()) std::remove(v->temporary.c_str());
  sws_freeContext(v->convert);
  av_packet_free(&v->packet);
  av_frame_free(&v->frame);
  avcodec_free_context(&v->codec);
  avformat_free_context(v->format);
  delete v;
}

static bool finish_video(Mp4Video* v, const char* path, int replace, Failure* why) {
  const bool ok = complete_file(v, why) && place_file(v->temporary.c_str(), path, replace, why);
  if (ok) v->temporary.clear();
  abort_video(v);
  return ok;
}

static const char* video_file(const Mp4Video* video) { return video->temporary.c_str(); }

// The one symbol the module shows, looked up by kMp4ModuleEntry.
extern "C" __attribute__((visibility("default")))
const Mp4Functions embossa_mp4_functions = {open_video, add_frame, finish_video, abort_video,
                                            video_file};
