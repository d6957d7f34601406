// The Aliyun drive answer readers: any bytes as the body of an error answer,
// and, when it is a JSON object, as the answer of each command and of the
// token request. A model read back from its own JSON reads the same.

#include "answer_fuzz.h"
#include "api/aliyun/aliyun_models.h"

namespace {

using lumo::fuzz::tolerate;

template <typename Model>
void roundTrip(const QJsonObject& o) {
  tolerate<aliyun::ModelError>([&] {
    const QJsonObject written = Model::fromJson(o).toJson();
    if (Model::fromJson(written).toJson() != written) lumo::fuzz::broken("a model reads its own JSON otherwise");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body = lumo::fuzz::bytesOf(data, size);
  (void)aliyun::errorAnswerOf(body);
  const auto answer = lumo::fuzz::jsonObjectOf(body);
  if (!answer) return 0;
  roundTrip<aliyun::Drive>(*answer);
  roundTrip<aliyun::FileInfo>(*answer);
  roundTrip<aliyun::FileInfos>(*answer);
  roundTrip<aliyun::DownloadUrl>(*answer);
  tolerate<aliyun::ModelError>([&] { aliyun::Token::fromJson(*answer).toJson(); });
  for (auto it = answer->begin(); it != answer->end(); ++it) (void)aliyun::durationMs(it.value());
  return 0;
}
