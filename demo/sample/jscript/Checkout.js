//USEUNIT Basket

function PayByCard() {
  Log.Warning("The card reader answered slowly");
}

function PayByVoucher() {
  Log.Error("Voucher SPRING24 has expired");
  Log.Warning("Fell back to payment by card");
}
