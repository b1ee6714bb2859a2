#!/usr/bin/env bash
# Fills a data folder for the gallery web service with sample libraries, for the demo:
#   make_demo_data.sh NATIVE_BUILD_DIR DATA_DIR
# 建筑 holds 12 categories of 25 drawings (300 blocks); 机械, 电气 and Landscape are smaller.
# Each library is published once (version 1); publish one again to make an update appear:
#   gallery-service publish DATA_DIR/../sources/机械 --data DATA_DIR
# The drawings come from tools/dwggen, each with its own preview picture.
set -euo pipefail
native=${1:?usage: make_demo_data.sh NATIVE_BUILD_DIR DATA_DIR}
data=${2:?usage: make_demo_data.sh NATIVE_BUILD_DIR DATA_DIR}
dwggen=$native/tools/dwggen/dwggen
service=$native/tools/gallery_service/gallery-service
for tool in "$dwggen" "$service"; do
  [[ -x $tool ]] || { echo "make_demo_data: $tool is missing (build the native configuration)" >&2; exit 1; }
done
sources=$(dirname "$data")/sources
rm -rf "$sources"
mkdir -p "$sources" "$data"
seed=1

# category LIBRARY CATEGORY COUNT WORD...: COUNT drawings named after the words in turn.
category() {
  local library=$1 name=$2 count=$3
  shift 3
  local folder=$sources/$library/$name words=("$@") i
  "$dwggen" library "$folder" --count "$count" --seed "$seed"
  seed=$((seed + count))
  for ((i = 1; i <= count; i++)); do
    mv "$folder/$(printf 'block%05d.dwg' "$i")" \
       "$folder/${words[(i - 1) % ${#words[@]}]}$(printf '%02d' "$i").dwg"
  done
}

category 建筑 门 25 单开门 双开门 推拉门 子母门 卷帘门
category 建筑 窗 25 平开窗 推拉窗 百叶窗 凸窗 天窗
category 建筑 楼梯 25 直跑楼梯 双跑楼梯 旋转楼梯 电梯
category 建筑 家具 25 办公桌 会议桌 沙发 书柜 床
category 建筑 卫浴 25 洗手盆 坐便器 浴缸 淋浴房
category 建筑 厨房 25 灶台 洗菜盆 冰箱 橱柜
category 建筑 灯具 25 吊灯 筒灯 壁灯 台灯
category 建筑 植物 25 乔木 灌木 盆栽 草坪
category 建筑 车辆 25 轿车 货车 自行车 公交车
category 建筑 人物 25 行人 坐姿人物 儿童
category 建筑 标注符号 25 指北针 剖切符号 标高 索引符号
category 建筑 图框 25 "A0 图框 " "A1 图框 " "A2 图框 " "A3 图框 "
category 机械 螺栓 10 "M8 螺栓 " "M10 螺栓 " "Bolt M12 "
category 机械 螺母 10 六角螺母 "Nut M8 "
category 机械 轴承 10 深沟球轴承 滚子轴承
category 机械 齿轮 10 直齿轮 斜齿轮 "Gear "
category 电气 开关 8 单联开关 双联开关
category 电气 插座 8 五孔插座 "USB 插座 "
category 电气 配电箱 8 配电箱 "Panel "
category Landscape Trees 6 "Oak " "Pine " "Maple "
category Landscape Paving 6 "Brick " "Stone "

publish() {
  "$service" publish "$sources/$1" --data "$data" --describe "$2"
}
publish 建筑 "门窗、家具、卫浴等常用建筑图块"
publish 机械 "螺栓、螺母、轴承与齿轮"
publish 电气 "开关、插座与配电箱"
publish Landscape "Trees and paving for site plans"
