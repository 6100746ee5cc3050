// The two compressed forms of the sound track: Ogg Vorbis through
// libvorbisenc (the Linux builds' player reads it) and MP3 through LAME (the
// Windows builds' media interface reads it). Both are encoded from the same
// interleaved float samples; a fixed stream serial keeps the files identical
// from run to run.
#include "music.h"
#include <cstdio>
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

bool encodeOgg(const std::vector<float>& stereo, const char* path, float quality) {
  FILE* out = fopen(path, "wb");
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // A nonzero result means the encoder could not be set up for this rate and quality.
  if (vorbis_encode_init_vbr(&vi, 2, SampleRate, quality) != 0) {
    vorbis_info_clear(&vi);
    fclose(out);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "zept_hm");
  vorbis_comment_add_tag(&vc, "ARTIST", "ZEPT");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial keeps the output identical between runs.
  ogg_stream_init(&os, 0x5a455054);   // "ZEPT"
  ogg_packet header, comments, codebooks;
  // The three header packets must enter the stream first and in this order.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  bool ok = true;
  ogg_page page;
  auto writePage = [&] {
    ok = ok && fwrite(page.header, 1, size_t(page.header_len), out) == size_t(page.header_len);
    ok = ok && fwrite(page.body, 1, size_t(page.body_len), out) == size_t(page.body_len);
  };
  // The audio must start on a fresh page.
  while (ogg_stream_flush(&os, &page) != 0) writePage();

  // A frame is one left and right sample pair; an odd trailing sample is ignored.
  const size_t frames = stereo.size() / 2, chunk = 4096;
  bool finished = false;
  for (size_t pos = 0; !finished;) {
    size_t n = std::min(chunk, frames - pos);
    if (n == 0) {
      // Writing zero samples marks the end of input, so the blocks below drain and the last packet
      // carries the end-of-stream flag.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      // The analysis buffer is per channel, so the interleaved input is split here.
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; i++) {
        buffer[0][i] = stereo[(pos + i) * 2];
        buffer[1][i] = stereo[(pos + i) * 2 + 1];
      }
      vorbis_analysis_wrote(&vd, int(n));
      pos += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          writePage();
          // The end-of-stream page ends the loop.
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
    // If the end-of-stream packet has not yet filled a page, flushing forces the last page out.
    if (n == 0 && !finished) {
      while (ogg_stream_flush(&os, &page) != 0) writePage();
      finished = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // A failed close also counts, catching buffered writes that fail only then.
  ok = (fclose(out) == 0) && ok;
  return ok;
}

bool encodeMp3(const std::vector<float>& stereo, const char* path, int kbps, float scale) {
  lame_global_flags* gf = lame_init();
  if (!gf) return false;
  lame_set_in_samplerate(gf, SampleRate);
  lame_set_out_samplerate(gf, SampleRate);
  lame_set_num_channels(gf, 2);
  lame_set_mode(gf, JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, kbps);
  lame_set_quality(gf, 5);
  // The scale multiplies the input samples before encoding.
  lame_set_scale(gf, scale);
  lame_set_write_id3tag_automatic(gf, 0);
  // The tag frame at the start tells players the exact length.
  lame_set_bWriteVbrTag(gf, 1);
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return false;
  }
  FILE* out = fopen(path, "wb");
  if (!out) {
    lame_close(gf);
    return false;
  }
  const size_t frames = stereo.size() / 2, chunk = 8192;
  std::vector<float> left(chunk), right(chunk);
  // LAME's sizing rule for the output buffer, 1.25 * samples + 7200, gives 17440 bytes for a chunk
  // of 8192.
  std::vector<unsigned char> buffer(size_t(1.25 * chunk + 7200));
  bool ok = true;
  for (size_t pos = 0; pos < frames && ok; pos += chunk) {
    size_t n = std::min(chunk, frames - pos);
    for (size_t i = 0; i < n; i++) {
      left[i] = stereo[(pos + i) * 2];
      right[i] = stereo[(pos + i) * 2 + 1];
    }
    int bytes = lame_encode_buffer_ieee_float(gf, left.data(), right.data(), int(n), buffer.data(), int(buffer.size()));
    ok = bytes >= 0 && fwrite(buffer.data(), 1, size_t(bytes), out) == size_t(bytes);
  }
  if (ok) {
    // Flushing emits the frames still held inside the encoder.
    int bytes = lame_encode_flush(gf, buffer.data(), int(buffer.size()));
    ok = bytes >= 0 && fwrite(buffer.data(), 1, size_t(bytes), out) == size_t(bytes);
  }
  if (ok) {
    // The tag frame fills the space LAME reserved at the file's start, so it is written back at
    // offset 0.
    size_t tagSize = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
    if (tagSize > 0 && tagSize <= buffer.size()) {
      ok = fseek(out, 0, SEEK_SET) == 0 && fwrite(buffer.data(), 1, tagSize, out) == tagSize;
    }
  }
  ok = (fclose(out) == 0) && ok;
  lame_close(gf);
  return ok;
}
