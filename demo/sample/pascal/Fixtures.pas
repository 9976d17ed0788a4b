// Start and end routines that every run item is wrapped in.
procedure OpenShop;
begin
  // the shop opens quietly
end;

procedure CloseShop;
begin
end;
